#!/usr/bin/env bash
# Retrains the learned filter tables from scratch:
#   tools/trainer/train.sh [work folder]
# fetches the photographs (Debian's plasma-workspace-wallpapers, downloaded and
# unpacked, not installed), builds the sampler, fits the tables and writes
# engine/upscale/learned_tables.cpp and tools/trainer/manifest.json.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="${1:-$root/build/trainer}"
mkdir -p "$work"

if [ ! -d "$work/pkg/usr/share/wallpapers" ]; then
    (cd "$work" && apt-get download plasma-workspace-wallpapers)
    dpkg-deb -x "$work"/plasma-workspace-wallpapers_*.deb "$work/pkg"
fi

cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUPEX_SUBSYSTEMS="platform;engine/core;engine/upscale" -DLUPEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --target lupex_sr_sampler -j4

/usr/bin/python3 "$here/train.py" \
    --photos "$work/pkg/usr/share/wallpapers" \
    --sampler "$work/build/tools/trainer/lupex_sr_sampler" \
    --work "$work/samples" \
    --out "$root/engine/upscale/learned_tables.cpp" \
    --manifest "$here/manifest.json" \
    --jobs 4
