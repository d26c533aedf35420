#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test: the native build's under the
# sanitizers, the windows build's under Wine and Xvfb. Exits non-zero when anything fails.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# timed NAME COMMAND...: runs the command and notes how long it took under NAME for the summary.
timings=()
timed() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    timings+=("$name $((SECONDS - start)) s")
    return $status
}

timed install bash scripts/install-deps.sh tests || exit 1

export WINEPREFIX=$root/build/windows/wineprefix
stop_wine() { /usr/lib/wine/wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

failed=()
summary=()
passed_total=0
failed_total=0

# run_tests PRESET COMMAND...: runs a ctest command and keeps its summary line.
run_tests() {
    local preset=$1 log
    shift
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local line
    line=$(grep -E "^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+" "$log" | tail -n 1)
    rm -f "$log"
    if [ -n "$line" ]; then
        summary+=("$preset: $line")
        local failures total
        failures=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
        passed_total=$((passed_total + total - failures))
        failed_total=$((failed_total + failures))
    else
        summary+=("$preset: no test summary")
    fi
    [ "$status" -eq 0 ] || failed+=("$preset tests")
}

built=()
for preset in native windows; do
    if timed "$preset-build" bash scripts/build.sh "$preset"; then
        built+=("$preset")
    else
        failed+=("$preset build")
        summary+=("$preset: build failed, tests not run")
    fi
done
for preset in "${built[@]}"; do
    if [ "$preset" = native ]; then
        timed native-tests run_tests native ctest --preset native
    else
        # One wineserver for the whole run: a program that starts while the server of the previous
        # one is shutting down can fail before it runs.
        cmake/wine-run.sh "$WINEPREFIX" cmd /c exit 0 || true # creates the prefix on a fresh tree
        stop_wine
        /usr/lib/wine/wineserver -w
        /usr/lib/wine/wineserver -p
        timed windows-tests run_tests windows xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset windows
        stop_wine
    fi
done

# Both builds must write the same exchange files, apart from the fields that hold addresses.
if [ ${#built[@]} -eq 2 ]; then
    if timed comparison xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/compare-builds.sh; then
        summary+=("both builds: the same exports of the bundled scenes")
    else
        failed+=("comparison of the two builds' exports")
    fi
    stop_wine
fi

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "FAILED: ${failed[*]}"
fi
echo "tests: $passed_total passed, $failed_total failed"
echo "times: ${timings[*]/%/,} total $SECONDS s"
[ ${#failed[@]} -eq 0 ]
