#!/usr/bin/env bash
# Installs what the build, the tests, the fuzz targets and the benchmarks need on
# a Debian machine (run as root, or with sudo available). Safe to run again.
# With --main-job only what building the library and the command-line driver
# needs: the compilers, CMake, Ninja and the JDK (for jni.h).
set -euo pipefail

main_job=(gcc g++ cmake ninja-build default-jdk-headless)

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format default-jdk-headless
    # tests: GoogleTest and the oracles and fixture tools they call
    libgtest-dev libgmock-dev
    libjpeg-turbo-progs libturbojpeg0-dev libjpeg62-turbo-dev libyuv-dev
    libgif-dev giflib-tools gifsicle imagemagick libimage-exiftool-perl exif
    icoutils libtiff-tools libopencv-dev
    python3 python3-numpy python3-opencv python3-skimage python3-pil
    # photographs the learned tables never saw, for the upscaler quality test
    lomiri-wallpapers-16.04
    # fuzz targets: clang's libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
    # benchmarks
    libbenchmark-dev
    # colour quantisers beside which ours are measured (tests and benchmarks)
    pngquant netpbm libimagequant-dev
)

case "${1:-}" in
    "") ;;
    --main-job) packages=("${main_job[@]}") ;;
    *) echo "usage: $0 [--main-job]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
