#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, when any is missing (Debian 12, as root).
set -euo pipefail

packages=(
    cmake ninja-build g++ clang clang-format
    g++-mingw-w64-x86-64 wine64 wine xvfb xauth
    googletest nlohmann-json3-dev libtinyobjloader-dev libstb-dev libtinygltf-dev assimp-testmodels
)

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
