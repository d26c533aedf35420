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

# Programs run in a Wine virtual desktop of the screen's size. Under Xvfb there is no window manager, and
# Wine then waits about 2 s for every window it hides (a dialog that ends, for one); inside its own
# desktop it does not, and modal dialogs show in screenshots of the screen.
desktops='[Software\\Wine\\Explorer\\Desktops]'
prepared() { [ -f "$WINEPREFIX/system.reg" ] && grep -qF "$desktops" "$WINEPREFIX/user.reg"; }

# Prepare the prefix once, even when several programs start at the same time on a fresh build tree.
if ! prepared; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if ! prepared; then
            # Wine reports the prefix's creation on stderr whatever WINEDEBUG says; keep it out of the output.
            [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >"$WINEPREFIX.log" 2>&1
            "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >>"$WINEPREFIX.log" 2>&1
            "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f \
                >>"$WINEPREFIX.log" 2>&1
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
