#!/usr/bin/env bash
# The main job: installs what is missing, builds the windows preset and runs the host on the built
# plug-in modules under Wine and Xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh windows

bin=$root/build/windows/bin
export WINEPREFIX=$root/build/windows/wineprefix
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" cmake/wine-run.sh "$WINEPREFIX" "$bin/qhost.exe" --list-classes "$bin"
