#!/usr/bin/env bash
# Exports the bundled scenes and a glTF model with the native build's qxexport and with the Windows
# build's qxexport.exe under Wine, and checks that each pair of files is byte-identical apart from the
# fields that hold addresses (tools/exchangecompare.cpp). Both builds must be built; Wine needs a
# display (xvfb-run -a). Exits non-zero when any pair differs or any export fails.
# scenes/unmapped.json and the glTF model's "Split" have meshes without map channel 1: their spherical
# coordinates, computed by each build, are compared bit for bit.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Paths relative to the tree: texture names in the files are then the same text for both systems (an
# absolute path would take each system's form).
work=build/compare-builds
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

status=0
for scene in scenes/*.json scenes/meshes/quads.gltf; do
    if ! build/native/bin/qxexport "$scene" "$work/native.bin" ||
        ! cmake/wine-run.sh "$root/build/windows/wineprefix" build/windows/bin/qxexport.exe "$scene" "$work/windows.bin" ||
        ! build/native/bin/exchangecompare "$work/native.bin" "$work/windows.bin"; then
        echo "compare-builds: $scene: the two builds' exports differ or failed" >&2
        status=1
    else
        echo "compare-builds: $scene: same export from both builds"
    fi
done
exit $status
