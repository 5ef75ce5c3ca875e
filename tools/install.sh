#!/usr/bin/env bash
# Builds the plug-in in Release and installs Quavel.so where Linux VST2 hosts look (~/.vst).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUAVEL_BUILD_TESTS=OFF
cmake --build build/release --target Quavel_VST

destination="${VST_PATH:-$HOME/.vst}"
mkdir -p "$destination"
install -m 0755 build/release/plugin/Quavel_artefacts/Release/VST/Quavel.so "$destination/Quavel.so"
echo "Installed $destination/Quavel.so"
