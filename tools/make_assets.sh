#!/usr/bin/env bash
# Regenerates the panel artwork in resources/images from tools/make_assets.
#   tools/make_assets.sh            writes resources/images/*.png
#   tools/make_assets.sh --preview  also writes the composed views and a contact sheet into build/art
# The drawing is deterministic (fixed seeds), so a second run gives the same pixels.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/assets
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAVEL_BUILD_TESTS=OFF -DQUAVEL_BUILD_ASSET_TOOL=ON >/dev/null
cmake --build "$build" --target quavel-make-assets -j3

preview=()
if [ "${1:-}" = "--preview" ]; then
    preview=(build/art)
fi
"$build/tools/make_assets/quavel-make-assets" resources "${preview[@]}"
