#!/usr/bin/env bash
# The main job: one whole exchange on the bundled scene. The host loads quillex.dlu and the scene
# scenes/exchange-demo.json, opens the utility and presses "Export Scene"; qmpaint.exe unwraps and
# paints; the plug-in imports the result. The host then lists what changed (on stderr), saves the
# scene, and a fresh host process loads the saved scene and writes its report. The host viewport's
# pictures of the scene before the exchange and of the reloaded scene after it are left as before.png
# and after.png. Last, a second exchange in one host process is undone (Edit > Undo): the report and the
# picture (undone.png) then equal those before the exchange. Exits 0 only when the exchange applied and
# the undo took all of it back.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh main
# The three programs of the exchange and what they need (hostcore.dll); no tests, no tools.
bash scripts/build.sh windows qhost quillex qmpaint

bin=$root/build/windows/bin
work=$root/build/main-job
rm -rf "$work"
mkdir -p "$work"
# A Wine prefix of its own: the job's settings do not meet the tests' registry.
export WINEPREFIX=$work/wineprefix
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

win() { cmake/wine-run.sh "$WINEPREFIX" "$@"; }
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
display() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

# The two settings a user makes once: where the exchange file goes, and the painting application.
key='HKLM\SOFTWARE\ZENQ\REZ2AR'
win reg add "$key" /v DefaultTexturePath /t REG_SZ /d "$(winpath "$work/qmexchange.bin")" /f >/dev/null
win reg add "$key" /v QuillmerePath /t REG_SZ /d "$(winpath "$bin/qmpaint.exe")" /f >/dev/null
# Let the new prefix settle (its first start runs setup in the background) before the host opens windows.
/usr/lib/wine/wineserver -w

echo "== the scene before the exchange, as the host's viewport shows it"
display cmake/wine-run.sh "$WINEPREFIX" "$bin/qhost.exe" --scene scenes/exchange-demo.json \
    --size 1280x720 --render "$work/before.png"

echo "== exchange on scenes/exchange-demo.json"
display cmake/wine-run.sh "$WINEPREFIX" "$bin/qhost.exe" --plugins "$bin" \
    --scene scenes/exchange-demo.json --mark \
    --open-utility "Quillmere 3D Exchange" --press "Export Scene" \
    --changes --save "$work/exchange-demo.qsc"

if [ -e "$work/qmexchange.bin" ]; then
    echo "main job: the exchange file was not deleted after the import" >&2
    exit 1
fi
echo
echo "== textures painted by qmpaint.exe"
find "$work" -maxdepth 1 -name '*.png' ! -name before.png -exec ls -l {} +
echo
echo "== the saved scene, loaded by a fresh host process"
display cmake/wine-run.sh "$WINEPREFIX" "$bin/qhost.exe" --plugins "$bin" \
    --load "$work/exchange-demo.qsc" --report "$work/report.json" \
    --view-camera Camera01 --size 1280x720 --render "$work/after.png"
modifiers=$(grep -c '"QuillmereUVWImport"' "$work/report.json" || true)
echo "scene file: $work/exchange-demo.qsc; report: $work/report.json"
echo "UV modifiers in the reloaded scene: $modifiers"
echo "before the exchange: $work/before.png"
echo "after the exchange (the reloaded scene): $work/after.png"
[ "$modifiers" -gt 0 ]

echo
echo "== undo: the exchange once more, then Edit > Undo"
display cmake/wine-run.sh "$WINEPREFIX" "$bin/qhost.exe" --plugins "$bin" \
    --scene scenes/exchange-demo.json --report "$work/before.json" \
    --open-utility "Quillmere 3D Exchange" --press "Export Scene" --report "$work/exchanged.json" \
    --undo --report "$work/undone.json" --size 1280x720 --render "$work/undone.png"
echo "after the undo: $work/undone.png"
if cmp -s "$work/before.json" "$work/exchanged.json"; then
    echo "main job: the exchange before the undo changed nothing" >&2
    exit 1
fi
if ! cmp -s "$work/before.json" "$work/undone.json"; then
    echo "main job: the report after the undo differs from the one before the exchange" >&2
    diff "$work/before.json" "$work/undone.json" | head -20 >&2
    exit 1
fi
if ! cmp -s "$work/before.png" "$work/undone.png"; then
    echo "main job: the picture after the undo differs from the one before the exchange" >&2
    exit 1
fi
echo "the report and the picture after the undo equal those before the exchange"
