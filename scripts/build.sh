#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh windows|native
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 windows|native" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
cmake --preset "$1"
cmake --build --preset "$1" -j 2
