#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing (Debian 12, as root).
#   scripts/install-deps.sh [main|tests|all]
#   main   the main job: the MinGW-w64 cross build, Wine and Xvfb, the header-only libraries, GoogleTest's
#          sources (the build configures its tests)
#   tests  scripts/test-all.sh: main, and the native compiler and the glTF sample models some tests read
#   all    (default) a developer's machine: tests, and clang (scripts/fuzz.sh), clang-format, and
#          assimp-utils and nodejs with its npm (scripts/chart-table.sh)
set -euo pipefail

set_name=${1:-all}
packages=(
    cmake ninja-build g++-mingw-w64-x86-64 wine64 wine xvfb xauth
    googletest nlohmann-json3-dev libtinyobjloader-dev libstb-dev libtinygltf-dev
)
case $set_name in
main) ;;
tests) packages+=(g++ assimp-testmodels) ;;
all) packages+=(g++ assimp-testmodels clang clang-format assimp-utils nodejs) ;;
*)
    echo "usage: $0 [main|tests|all]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
