#!/usr/bin/env bash
# The chart table: the painter's texture charts against xatlas's default charts on the same triangles
# (the demo scene, a sphere of 64 segments, 2CylinderEngine from Debian's assimp-testmodels and the
# human figure HUMAN.blend of the same package, converted by assimp-utils). Each scene is exported
# with the native qxexport; bench_charts lays it out with the painter and measures both layouts. xatlas
# is the npm package xatlas-web, run in node; this script installs it into the build tree and nothing
# else uses it. Needs qxexport and bench_charts built without sanitizers, node and npm.
#   scripts/chart-table.sh [build folder, default build/bench: cmake --preset bench, then
#   cmake --build build/bench --target qxexport bench_charts]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build/bench}
work=$build/chart-table
mkdir -p "$work"

if [ ! -d "$work/xatlas/node_modules/xatlas-web" ]; then
    mkdir -p "$work/xatlas"
    npm install --prefix "$work/xatlas" --no-save --no-audit --no-fund xatlas-web@0.1.0 >/dev/null
fi
models=/usr/share/assimp/models
if [ ! -f "$models/BLEND/HUMAN.blend" ] || ! command -v assimp >/dev/null; then
    echo "chart-table: needs the Debian packages assimp-testmodels and assimp-utils" >&2
    exit 1
fi
assimp export "$models/BLEND/HUMAN.blend" "$work/human.glb" -f glb2 >/dev/null
cat >"$work/sphere.json" <<'JSON'
{"materials": [{"name": "Glass", "kind": "standard", "diffuse": [0.3, 0.6, 0.5]}],
 "nodes": [{"name": "Ball", "material": "Glass", "object": {"kind": "sphere", "radius": 50, "segments": 64}}]}
JSON

echo "| scene            | layout   |  charts |    seams | packing | density p5-p95 (spread) |     time   |"
echo "|------------------|----------|---------|----------|---------|-------------------------|------------|"
for entry in "demo scene:scenes/exchange-demo.json" "sphere 64:$work/sphere.json" \
    "2CylinderEngine:$models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb" "human:$work/human.glb"; do
    name=${entry%%:*}
    scene=${entry#*:}
    file=$work/${name// /-}
    "$build/bin/qxexport" "$scene" "$file.bin" >/dev/null
    "$build/bin/bench_charts" meshes "$file.bin" "$file.meshes"
    seconds=$(node bench/xatlas/xatlas_charts.js "$work/xatlas" "$file.meshes" "$file.uv")
    "$build/bin/bench_charts" table "$name" "$file.bin" "$file.uv" "$seconds"
done
