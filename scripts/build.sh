#!/usr/bin/env bash
# Configures and builds one preset, all of it or the named targets (and what they need):
#   scripts/build.sh windows|native|bench [TARGET...]
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 windows|native|bench [TARGET...]" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
preset=$1
shift
cmake --preset "$preset"
if [ $# -eq 0 ]; then
    cmake --build --preset "$preset" -j 2
else
    cmake --build --preset "$preset" -j 2 --target "$@"
fi
