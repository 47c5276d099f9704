#!/usr/bin/env bash
# Retrains the learned filter tables from scratch:
#   tools/trainer/train.sh [work folder] [--baseline bilinear]
# fetches the photographs (Debian's packages, downloaded with apt-get and
# unpacked with dpkg-deb, never installed; each .deb checked against its pinned
# SHA-256), builds the sampler, fits the tables and writes
# engine/upscale/learned_tables.cpp and tools/trainer/manifest.json.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="${1:-$root/build/trainer}"
shift || true
mkdir -p "$work/pkg"

# Package, version, SHA-256 of the .deb.
packages=(
    "plasma-workspace-wallpapers 4:5.27.5-2 32cd18b71c8c938a18b3b351f217c02ac590e323caa3cf322fbb875ce8892f8b"
    "lomiri-wallpapers-20.04 20.04.0-2 d44e89b8473aafe64a5b678f014862dc31335aaaf18665c544d985d854f1a709"
    "mate-backgrounds 1.26.0-1 7bf4c2209f34b4f61ba6d24c8b58c28b361e82e4b943aae6d42c030169af9e04"
)
for entry in "${packages[@]}"; do
    read -r name version sha <<<"$entry"
    if [ ! -d "$work/pkg/$name" ]; then
        rm -f "$work/$name"_*.deb
        (cd "$work" && apt-get download -q "$name=$version")
        deb="$(ls "$work/$name"_*.deb)"
        echo "$sha  $deb" | sha256sum -c --quiet
        dpkg-deb -x "$deb" "$work/pkg/$name.tmp"
        mv "$work/pkg/$name.tmp" "$work/pkg/$name"
    fi
done

cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUPEX_LAYERS="platform,convert,imaging_base,codecs,imaging_roads,engine" -DLUPEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --target lupex_sr_sampler -j6

# numpy's solvers on one thread each: the same sums give the same bytes.
OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 /usr/bin/python3 "$here/train.py" \
    --packages "$work/pkg" \
    --sampler "$work/build/tools/trainer/lupex_sr_sampler" \
    --work "$work/samples" \
    --out "$root/engine/upscale/learned_tables.cpp" \
    --manifest "$here/manifest.json" \
    --jobs 6 "$@"
# The generated source in the tree's format.
clang-format -i "$root/engine/upscale/learned_tables.cpp"
