/*
 * Runs a Python script in a temporary folder to compose the picture, reads the raw pixels back,
 * and compresses them with TurboJPEG in memory. Both results are function-local statics, built at
 * the first call and kept until the process ends. The JPEG's initialiser asks for the RGB bytes,
 * so a program that wants only the JPEG still generates both. A failed generation or compression
 * ends the process with status 1, so callers have no error to check.
 */
#include "common/mosaic.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lupex::bench {
namespace {

// Writes the mosaic's raw bytes to argv[1].
constexpr const char* kScript =
    "import sys; import numpy as np; from PIL import Image; from skimage import data\n"
    "names = ['astronaut','chelsea','coffee','rocket','motorcycle_left','hubble_deep_field',"
    "'immunohistochemistry','retina','cat','logo']\n"
    "tiles = []\n"
    "for n in names:\n"
    "    try: a = getattr(data, n)()\n"
    "    except Exception: continue\n"
    "    if a.ndim == 2: a = np.stack([a] * 3, -1)\n"
    "    tiles.append(np.asarray(Image.fromarray(a[..., :3]).convert('RGB').resize((500, 500), "
    "Image.LANCZOS)))\n"
    "out = np.zeros((3000, 4000, 3), np.uint8)\n"
    "for y in range(6):\n"
    "    for x in range(8):\n"
    "        t = np.rot90(tiles[(x * 7 + y * 3) % len(tiles)], (x + y) % 4)\n"
    "        if (x * y) % 2: t = t[:, ::-1]\n"
    "        out[y * 500:(y + 1) * 500, x * 500:(x + 1) * 500] = t\n"
    "out.tofile(sys.argv[1])\n";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "photo mosaic: %s\n", what);
    std::exit(1);
}

std::vector<uint8_t> MakeMosaic() {
    char dir[] = "/tmp/lupex-bench-XXXXXX";
    if (!mkdtemp(dir)) Fail("no temporary folder");
    const std::filesystem::path folder = dir;
    std::ofstream(folder / "mosaic.py") << kScript;
    const std::string command = "/usr/bin/python3 " + (folder / "mosaic.py").string() + " " +
                                (folder / "mosaic.rgb").string();
    // The script skips a picture it cannot load, so fewer tiles still give status 0. With no tile
    // at all, `% len(tiles)` raises and the status is nonzero.
    const bool made = std::system(command.c_str()) == 0;
    std::ifstream f(folder / "mosaic.rgb", std::ios::binary);
    std::vector<uint8_t> rgb{std::istreambuf_iterator<char>(f), {}};
    // The error_code overload keeps a failed removal from throwing. Removing the folder before the
    // check below matters because Fail does not return.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    // A missing file reads as an empty vector and fails here too: 4000 * 3000 * 3 = 36,000,000
    // bytes are expected.
    if (!made || rgb.size() != size_t(kMosaicWidth) * kMosaicHeight * 3) Fail("generation failed");
    return rgb;
}

}  // namespace

const std::vector<uint8_t>& PhotoMosaicRgb() {
    static const std::vector<uint8_t> rgb = MakeMosaic();
    return rgb;
}

const std::vector<uint8_t>& PhotoMosaicJpeg() {
    static const std::vector<uint8_t> jpeg = [] {
        tjhandle h = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // Pitch 0 means rows without padding, here 12,000 bytes each. With `out` null, TurboJPEG
        // allocates the buffer itself, hence tjFree after the copy.
        if (tjCompress2(h, PhotoMosaicRgb().data(), kMosaicWidth, 0, kMosaicHeight, TJPF_RGB, &out,
                        &size, TJSAMP_420, 90, 0) != 0)
            Fail(tjGetErrorStr2(h));
        std::vector<uint8_t> bytes(out, out + size);
        tjFree(out);
        tjDestroy(h);
        return bytes;
    }();
    return jpeg;
}

}  // namespace lupex::bench
