#!/usr/bin/env bash
# Runs a Windows program of a build under Wine; the build uses it as CMAKE_CROSSCOMPILING_EMULATOR.
#   cmake/wine-run.sh WINEPREFIX PROGRAM [ARGUMENTS...]
# Each build tree has its own prefix, created on first use. DISPLAY comes from the caller (xvfb-run -a).
# The exit status is the program's.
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
            # Wine reports the prefix's creation on stderr whatever WINEDEBUG says; keep it out of the output.
            "$wine" wineboot --init >"$WINEPREFIX.log" 2>&1
            /usr/lib/wine/wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# Wine's background processes (wineserver, services, the desktop) start with the first program and
# outlive it by a few seconds, holding on to the output they inherited. A caller that reads our output
# to its end (ctest) would wait for them after every program. So the program writes to files that we
# pass on as they grow, and we return as soon as the program has ended; the next program still finds
# the background processes running.
# The files exist before the program starts, so the copies never look for a file not yet there.
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
: >"$output/stdout"
: >"$output/stderr"
"$wine" "$@" <&0 >"$output/stdout" 2>"$output/stderr" &
program=$!
tail -q -s 0.1 --pid=$program -f "$output/stdout" &
copy_stdout=$!
tail -q -s 0.1 --pid=$program -f "$output/stderr" >&2 &
copy_stderr=$!
status=0
wait $program || status=$?
wait $copy_stdout $copy_stderr
exit $status
