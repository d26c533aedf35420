#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build/fuzz) and runs one target, or every target one
# after the other, for SECONDS each (default 60) at the lowest priority, on one core.
#   scripts/fuzz.sh [TARGET] [SECONDS]       TARGET: a name from fuzz/fuzz_<name>.cpp, or all (default)
# New inputs go to build/fuzz/corpus/<name>, seeded from fuzz/corpus/<name>; a finding is written to
# build/fuzz/findings/<name>/ and the script exits non-zero. Add a minimal reproducer of each fixed
# finding to fuzz/corpus/<name>/, where the native build replays it as the test fuzz_<name>.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
target=${1:-all}
seconds=${2:-60}

cmake --preset native -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if [ "$target" = all ]; then
    targets=()
    for source in fuzz/fuzz_*.cpp; do
        name=$(basename "$source" .cpp)
        targets+=("${name#fuzz_}")
    done
else
    targets=("$target")
fi
nice -n 19 cmake --build build/fuzz -j 2 --target "${targets[@]/#/fuzz_}"

status=0
for name in "${targets[@]}"; do
    corpus=build/fuzz/corpus/$name
    findings=build/fuzz/findings/$name
    mkdir -p "$corpus" "$findings"
    echo "== fuzz_$name for ${seconds}s"
    # Files are read from memory; a reader may ask for at most 512 MB at once and 2 GB in all.
    nice -n 19 build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "fuzz/corpus/$name" || status=1
done
exit $status
