#!/usr/bin/env bash
# Whole exchanges under Wine, timed: for each scene the host loads it with the plug-in, presses
# "Export Scene", waits for qmpaint.exe and imports its answer, then saves the scene; a fresh host loads
# the saved scene and renders it. Printed per scene: the seconds of the exchange run and of a run that
# only loads, renders and saves the same scene (their difference is about press to done), the textures the painter
# wrote (files, bytes of PNG, bytes of texels at 3 a texel), and the render of the reloaded scene
# (seconds and the host's peak memory).
#   bench/exchange_timing.sh [BIN] [CASE...]
# BIN is a folder holding qhost.exe, qmpaint.exe, quillex.dlu and hostcore.dll (default: the Windows
# build's bin); CASE is one of materials200, materials10000, faces1m, demo (default: all four) or the
# path of a scene file the host reads (JSON, OBJ, glTF).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/windows/bin}
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(materials200 materials10000 faces1m demo)
work=$root/build/exchange-timing
mkdir -p "$work"
export WINEPREFIX=$work/wineprefix
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

win() { "$root/cmake/wine-run.sh" "$WINEPREFIX" "$@"; }
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
# Runs qhost.exe under Xvfb; $timing gets "seconds peak-KiB" of the run.
timed_qhost() {
    /usr/bin/time -o "$timing" -f "%e %M" xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$root/cmake/wine-run.sh" "$WINEPREFIX" "$bin/qhost.exe" --plugins "$bin" "$@"
}

# Scenes made here: boxes of many sizes each with a material of its own (a building's worth of parts),
# and one plane of about a million faces.
make_scene() {
    python3 - "$1" "$2" <<'PY'
import json, sys, random
kind, path = sys.argv[1], sys.argv[2]
random.seed(7)
nodes, materials = [], []
if kind.startswith("materials"):
    n = int(kind[len("materials"):])
    side = int(n ** 0.5) + 1
    for i in range(n):
        name = "M%05d" % i
        materials.append({"name": name, "kind": "standard",
                          "diffuse": [round(random.uniform(0.2, 0.9), 3) for _ in range(3)]})
        size = [random.choice([5, 10, 20, 40, 80]) for _ in range(3)]
        nodes.append({"name": "Part%05d" % i, "material": name,
                      "position": [(i % side) * 100, (i // side) * 100, 0],
                      "object": {"kind": "box", "length": size[0], "width": size[1], "height": size[2]}})
else:
    materials.append({"name": "Ground", "kind": "standard", "diffuse": [0.5, 0.6, 0.4]})
    nodes.append({"name": "Plane", "material": "Ground",
                  "object": {"kind": "plane", "length": 1000, "width": 1000, "lengthSegs": 707, "widthSegs": 707}})
json.dump({"materials": materials, "nodes": nodes}, open(path, "w"))
PY
}

key='HKLM\SOFTWARE\ZENQ\REZ2AR'
win reg add "$key" /v QuillmerePath /t REG_SZ /d "$(winpath "$bin/qmpaint.exe")" /f >/dev/null
/usr/lib/wine/wineserver -w

for name in "${cases[@]}"; do
    scene=
    if [ -f "$name" ]; then
        scene=$(cd "$(dirname "$name")" && pwd)/$(basename "$name")
        name=$(basename "$name" | tr -c 'A-Za-z0-9\n' _)
    fi
    dir=$work/$name
    rm -rf "$dir"
    mkdir -p "$dir"
    timing=$dir/timing
    if [ -n "$scene" ]; then
        :
    elif [ "$name" = demo ]; then
        scene=$root/scenes/exchange-demo.json
    else
        scene=$dir/scene.json
        make_scene "$name" "$scene"
    fi
    win reg add "$key" /v DefaultTexturePath /t REG_SZ /d "$(winpath "$dir/qmexchange.bin")" /f >/dev/null
    /usr/lib/wine/wineserver -w
    timed_qhost --scene "$scene" --size 1280x720 --render "$dir/before.png" >/dev/null 2>&1 || true
    timed_qhost --scene "$scene" --save "$dir/loaded.qsc" >/dev/null 2>&1 || true
    read -r load _ <"$timing"
    if ! timed_qhost --scene "$scene" --open-utility "Quillmere 3D Exchange" --press "Export Scene" \
        --save "$dir/exchanged.qsc" >"$dir/exchange.log" 2>&1; then
        echo "$name: the exchange failed: $(grep -m1 qhost: "$dir/exchange.log" || true)"
        continue
    fi
    read -r exchange _ <"$timing"
    camera=()
    [ "$name" = demo ] && camera=(--view-camera Camera01)
    timed_qhost --load "$dir/exchanged.qsc" "${camera[@]}" --size 1280x720 --render "$dir/after.png" \
        >/dev/null 2>&1
    read -r render peak <"$timing"
    read -r files pngBytes texelBytes < <(python3 - "$dir" <<'PY'
import glob, struct, sys
files = glob.glob(sys.argv[1] + "/qmpaint_*.png")
png = texels = 0
for f in files:
    data = open(f, "rb").read(24)
    w, h = struct.unpack(">II", data[16:24])
    png += len(open(f, "rb").read())
    texels += w * h * 3
print(len(files), png, texels)
PY
)
    printf '%s: exchange run %.1f s, load-only run %.1f s (press to done about %.1f s); %d textures, %.1f MB of PNG, %.1f MB of texels; render of the reloaded scene %.1f s, qhost peak %.0f MB\n' \
        "$name" "$exchange" "$load" "$(echo "$exchange - $load" | bc)" "$files" "$(echo "$pngBytes / 1048576" | bc -l)" \
        "$(echo "$texelBytes / 1048576" | bc -l)" "$render" "$(echo "$peak / 1024" | bc -l)"
done
