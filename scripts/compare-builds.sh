#!/usr/bin/env bash
# Exports the bundled scenes and a glTF model with the native build's qxexport and with the Windows
# build's qxexport.exe under Wine, and checks that each pair of files is byte-identical apart from the
# fields that hold addresses (tools/exchangecompare.cpp). Both builds must be built; Wine needs a
# display (xvfb-run -a). Exits non-zero when any pair differs or any export fails.
# scenes/unmapped.json and the glTF model's "Split" have meshes without map channel 1: their spherical
# coordinates, computed by each build, are compared bit for bit.
# Then each build's painter lays out the same exchange file (qxlayout: charts, packing, coordinates), for
# these scenes and for 2CylinderEngine when Debian's assimp-testmodels is installed, and the two
# layouts must be byte-identical.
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
engine=/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb
layouts=(scenes/*.json scenes/meshes/quads.gltf)
[ -f "$engine" ] && layouts+=("$engine")
for scene in "${layouts[@]}"; do
    if ! build/native/bin/qxexport "$scene" "$work/exchange.bin" >/dev/null ||
        ! build/native/bin/qxlayout "$work/exchange.bin" "$work/native.uv" ||
        ! cmake/wine-run.sh "$root/build/windows/wineprefix" build/windows/bin/qxlayout.exe "$work/exchange.bin" "$work/windows.uv" ||
        ! cmp -s "$work/native.uv" "$work/windows.uv"; then
        echo "compare-builds: $scene: the two builds' painters lay it out differently or failed" >&2
        status=1
    else
        echo "compare-builds: $scene: same layout from both builds' painters"
    fi
done
exit $status
