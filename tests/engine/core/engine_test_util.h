// Engines over a pool or the system heap, bursts of plane images cut from
// held-out photographs (python3-skimage's data images, decoded by Pillow)
// with noise and shifts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/otv.h"
#include "platform/pool_layout.h"
#include "tests/common/test_util.h"
#include "tests/engine/core/front_end_crop.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace lupex::test {

inline const char* PhotoDir() {
    return "/usr/lib/python3/dist-packages/skimage/data/";
}

// The Y, U and V planes (BT.601 full range; U and V of every pixel pair
// averaged, 4:2:2 sampling) of a picture.
struct Yuv {
    int w = 0, h = 0;
    std::vector<uint8_t> y, u, v;  // y: w x h, u and v: (w / 2) x h
    uint8_t Y(int x, int yy) const { return y[size_t(yy) * w + x]; }
    uint8_t U(int m, int yy) const { return u[size_t(yy) * (w / 2) + m]; }
    uint8_t V(int m, int yy) const { return v[size_t(yy) * (w / 2) + m]; }
};

// A photograph decoded by Pillow, enlarged (bicubic) to cover w x h and
// cropped to it around its centre, as Y, U and V. Fails the test when the
// photograph or the oracle is missing.
inline const Yuv& PhotoYuv(const char* name, int w, int h) {
    static std::map<std::string, Yuv> cache;
    const std::string key = std::string(name) + "/" + std::to_string(w) + "x" + std::to_string(h);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TempDir dir;
    const std::string out = dir / "rgb.bin";
    const std::string script =
        "from PIL import Image\n"
        "im = Image.open('" +
        std::string(PhotoDir()) + name +
        "').convert('RGB')\n"
        "w, h = " +
        std::to_string(w) + ", " + std::to_string(h) +
        "\n"
        "s = max(w / im.width, h / im.height)\n"
        "if s > 1: im = im.resize((max(w, round(im.width * s)), max(h, round(im.height * s))), "
        "Image.BICUBIC)\n"
        "x, y = (im.width - w) // 2, (im.height - h) // 2\n"
        "open('" +
        out + "', 'wb').write(im.crop((x, y, x + w, y + h)).tobytes())\n";
    WriteFile(dir / "photo.py", script.data(), script.size());
    EXPECT_EQ(Run(std::string(Python()) + " " + (dir / "photo.py")).status, 0)
        << "photograph or Pillow missing: " << name;
    std::vector<uint8_t> rgb = ReadFile(out);
    rgb.resize(size_t(w) * h * 3, 128);
    Yuv& c = cache[key];
    c.w = w, c.h = h;
    c.y.resize(size_t(w) * h);
    c.u.resize(size_t(w / 2) * h);
    c.v.resize(size_t(w / 2) * h);
    auto clamp = [](double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); };
    for (int yy = 0; yy < h; ++yy)
        for (int m = 0; m < w / 2; ++m) {
            double cb = 0, cr = 0;
            for (int i = 0; i < 2; ++i) {
                const uint8_t* p = &rgb[(size_t(yy) * w + 2 * m + i) * 3];
                const double r = p[0], g = p[1], b = p[2];
                c.y[size_t(yy) * w + 2 * m + i] = clamp(0.299 * r + 0.587 * g + 0.114 * b);
                cb += 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
                cr += 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            }
            c.u[size_t(yy) * (w / 2) + m] = clamp(cb / 2);
            c.v[size_t(yy) * (w / 2) + m] = clamp(cr / 2);
        }
    return c;
}

// Fills a plane image of any engine format from Y, U, V planes at offset (x, y)
// (x even), adding Gaussian noise of sigma to luma and sigma / 2 to chroma.
inline void FillFrame(OwnedImage& f, const Yuv& src, int x0, int y0, double sigma, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> luma(0, sigma), chroma(0, sigma / 2);
    auto noisy = [&](uint8_t v, std::normal_distribution<double>& n) {
        const double r = sigma > 0 ? std::nearbyint(v + n(rng)) : v;
        return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
    };
    OSVLOFFSCREEN& d = f.d;
    const bool packed = d.format == OSVL_PAF_YUYV || d.format == OSVL_PAF_UYVY;
    const bool planar = d.format == OSVL_PAF_I420 || d.format == OSVL_PAF_I422;
    const bool half =
        d.format == OSVL_PAF_I420 || d.format == OSVL_PAF_NV12 || d.format == OSVL_PAF_NV21;
    const bool vu = d.format == OSVL_PAF_NV21 || d.format == OSVL_PAF_NV61;
    const int lumaOff = d.format == OSVL_PAF_UYVY ? 1 : 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const uint8_t v = noisy(src.Y(x0 + x, y0 + y), luma);
            if (packed)
                d.plane[0][size_t(y) * d.pitch[0] + 2 * x + lumaOff] = v;
            else
                d.plane[0][size_t(y) * d.pitch[0] + x] = v;
        }
    const int rows = half ? d.height / 2 : d.height;
    for (int r = 0; r < rows; ++r)
        for (int m = 0; m < d.width / 2; ++m) {
            const int sy = y0 + (half ? 2 * r : r), sx = x0 / 2 + m;
            const uint8_t u = noisy(src.U(sx, sy), chroma);
            const uint8_t v = noisy(src.V(sx, sy), chroma);
            if (packed) {
                uint8_t* p = d.plane[0] + size_t(r) * d.pitch[0] + 4 * m;
                p[1 - lumaOff] = u;
                p[3 - lumaOff] = v;
            } else if (planar) {
                d.plane[1][size_t(r) * d.pitch[1] + m] = u;
                d.plane[2][size_t(r) * d.pitch[2] + m] = v;
            } else {
                uint8_t* p = d.plane[1] + size_t(r) * d.pitch[1] + 2 * m;
                p[0] = vu ? v : u;
                p[1] = vu ? u : v;
            }
        }
}

// The bytes of an image's rows (padding left out), plane after plane.
inline std::vector<uint8_t> Bytes(const OSVLOFFSCREEN& d) {
    std::vector<uint8_t> out;
    const bool packed = d.format == OSVL_PAF_YUYV || d.format == OSVL_PAF_UYVY;
    const bool planar = d.format == OSVL_PAF_I420 || d.format == OSVL_PAF_I422;
    const bool half =
        d.format == OSVL_PAF_I420 || d.format == OSVL_PAF_NV12 || d.format == OSVL_PAF_NV21;
    auto rows = [&](const uint8_t* p, int pitch, int n, int bytes) {
        for (int y = 0; y < n; ++y)
            out.insert(out.end(), p + size_t(y) * pitch, p + size_t(y) * pitch + bytes);
    };
    rows(d.plane[0], d.pitch[0], d.height, packed ? 2 * d.width : d.width);
    if (packed) return out;
    const int n = half ? d.height / 2 : d.height;
    if (planar) {
        rows(d.plane[1], d.pitch[1], n, d.width / 2);
        rows(d.plane[2], d.pitch[2], n, d.width / 2);
    } else {
        rows(d.plane[1], d.pitch[1], n, d.width);
    }
    return out;
}

// A burst of owned frames and the list that points at them; frame k's rows
// are padded by pads[k] bytes (the last pad repeated).
struct Burst {
    std::vector<std::unique_ptr<OwnedImage>> frames;
    OTV_FRAMELIST list{};
    Burst(uint32_t format, int w, int h, int n, std::vector<int> pads = {8}) {
        for (int i = 0; i < n; ++i)
            frames.push_back(std::make_unique<OwnedImage>(
                format, w, h, pads[std::min<size_t>(i, pads.size() - 1)]));
        Relist();
    }
    void Relist() {
        list = OTV_FRAMELIST{};
        list.count = int32_t(frames.size());
        for (size_t i = 0; i < frames.size(); ++i) list.frame[i] = &frames[i]->d;
    }
    OwnedImage& operator[](size_t i) { return *frames[i]; }
};

// n noisy frames (noise of sigma, independent per frame) of one photograph,
// frame k's content moved by moves[k] pixels (x even).
inline Burst NoisyBurst(uint32_t format, int w, int h, int n, double sigma,
                        const char* photo = "astronaut.png",
                        const std::vector<std::pair<int, int>>& moves = {},
                        std::vector<int> pads = {8}) {
    const Yuv& src = PhotoYuv(photo, w + 64, h + 64);
    Burst b(format, w, h, n, pads);
    for (int k = 0; k < n; ++k) {
        const auto m = k < int(moves.size()) ? moves[k] : std::pair<int, int>{0, 0};
        FillFrame(b[k], src, 32 - m.first, 32 - m.second, sigma, 1000 + k);
    }
    return b;
}

// The shifts of a four-frame burst the scheduling tests fuse and zoom: the
// reference in place, the others moved a few pixels each way.
inline const std::vector<std::pair<int, int>> kFourMoves = {{0, 0}, {3, -2}, {-4, 1}, {6, 5}};

// Makes every odd chroma row of a 4:2:2 image equal to the row above (the
// rows the fusion leaves in pairs).
inline void PairChromaRows(OwnedImage& f) {
    const uint32_t fm = f.d.format;
    if (fm != OSVL_PAF_NV16 && fm != OSVL_PAF_NV61 && fm != OSVL_PAF_I422) return;
    for (int p = 1; p <= (fm == OSVL_PAF_I422 ? 2 : 1); ++p)
        for (int y = 0; y + 1 < f.d.height; y += 2)
            std::memcpy(f.d.plane[p] + size_t(y + 1) * f.d.pitch[p],
                        f.d.plane[p] + size_t(y) * f.d.pitch[p], size_t(f.d.pitch[p]));
}

// Where the engine's memory comes from: a pool over one block (the front
// end's road), or the system heap, where AddressSanitizer sees every block.
enum class Memory { kPool, kHeap };

inline std::vector<Memory> Memories() {
    if (kSanitized) return {Memory::kPool, Memory::kHeap};
    return {Memory::kPool};
}
inline std::string MemoryName(const ::testing::TestParamInfo<Memory>& i) {
    return i.param == Memory::kPool ? "Pool" : "Heap";
}

// An open engine over the chosen memory, released (and the pool checked back
// to its first state) at the end.
class EngineHolder {
  public:
    explicit EngineHolder(Memory m, size_t poolBytes = size_t(48) << 20) {
        if (m == Memory::kPool) {
            block_.resize(poolBytes);
            mem_ = MMemMgrCreate(block_.data(), int32_t(block_.size()));
            EXPECT_NE(mem_, nullptr);
            std::memcpy(&before_, mem_, sizeof before_);
        }
        EXPECT_EQ(OTV_Init(mem_, &engine_), MOK);
    }
    ~EngineHolder() {
        EXPECT_EQ(OTV_Uninit(&engine_), MOK);
        if (mem_) EXPECT_EQ(std::memcmp(&before_, mem_, sizeof before_), 0) << "pool not restored";
    }
    OTV_ENGINE* get() const { return engine_; }
    MMemHandle mem() const { return mem_; }

  private:
    std::vector<uint8_t> block_;
    MMemHandle mem_ = nullptr;
    lupex::platform::MMemPoolHeader before_{};
    OTV_ENGINE* engine_ = nullptr;
};

inline OTV_PARAM Param(int32_t reference = -10, int32_t level = 2, int32_t mode = 1) {
    OTV_PARAM p;
    OTV_GetDefaultParam(&p);
    p.reference = reference;
    p.level = level;
    p.mode = mode;
    return p;
}

}  // namespace lupex::test
