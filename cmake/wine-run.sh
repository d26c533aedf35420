#!/usr/bin/env bash
# Runs a Windows program of a build under Wine; the build uses it as CMAKE_CROSSCOMPILING_EMULATOR.
#   cmake/wine-run.sh WINEPREFIX PROGRAM [ARGUMENTS...]
# Each build tree has its own prefix, created on first use. DISPLAY comes from the caller (xvfb-run -a).
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 WINEPREFIX PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts: nothing here needs .NET or the HTML engine.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=/usr/lib/wine/wine64

# Create the prefix once, even when several programs start at the same time on a fresh build tree.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            # Wine reports the prefix's creation on stderr whatever WINEDEBUG says; keep it out of test output.
            "$wine" wineboot --init >"$WINEPREFIX.log" 2>&1
            /usr/lib/wine/wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec "$wine" "$@"
