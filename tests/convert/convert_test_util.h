// Images, jobs and runners shared by the conversion engine's tests.
#pragma once

#include "common/test_util.h"
#include "convert/context.h"
#include "convert/mpp.h"
#include "convert/pass.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lupex::test {

// Common colour ids.
inline constexpr uint32_t kI420 = 0x50001811u;  // BT.601 full range, as the JPEG roads
inline constexpr uint32_t kI440 = 0x50001801u;
inline constexpr uint32_t kI422 = 0x50001810u;
inline constexpr uint32_t kI444 = 0x50001800u;
inline constexpr uint32_t kYV12 = 0x50001a11u;
inline constexpr uint32_t kNV21 = 0x70001002u;
inline constexpr uint32_t kNV12 = 0x70001003u;
inline constexpr uint32_t kNV16 = 0x70001004u;  // semi-planar 4:2:2
inline constexpr uint32_t kGrey = 0x64001000u;
inline constexpr uint32_t kYUYV = 0x50001010u;
inline constexpr uint32_t kRGB24 = 0x16000777u;  // bytes B, G, R
inline constexpr uint32_t kRGB565 = 0x15000454u;
inline constexpr uint32_t kRGB32 = 0x17000777u;

// Image gives Single to every one-plane format, YUYV and RGB included.
enum class Layout { Planar, SemiPlanar, Packed, Single };

// An image in exactly sized planes (no slack, so the sanitizers see any
// access past a plane), addressed the way MPProcess takes it.
class Image {
  public:
    // Derives layout, chroma size and pitches from the bits of the id alone. Odd sizes round the
    // chroma up, so a 23 x 19 image in kI420 has 12 x 10 chroma planes.
    Image(uint32_t id, int w, int h) : id_(id), w_(w), h_(h) {
        const uint32_t family = id >> 28;
        // Drops the two bits that vary between twins of one layout, so 0x70001002 and 0x70000002
        // take the same branch.
        const uint32_t plain = id & ~0x3000u;
        if (family == 7 && (plain == 0x70000002u || plain == 0x70000003u || plain == 0x70000004u)) {
            layout_ = Layout::SemiPlanar;
            cw_ = (w + 1) / 2;
            ch_ = plain == 0x70000004u ? h : (h + 1) / 2;
            pitch_[0] = w;
            // U and V share one interleaved plane, so both pitches are its row length: a width of
            // 23 gives 24 bytes.
            pitch_[1] = pitch_[2] = 2 * cw_;
            plane_[0].resize(size_t(w) * h);
            plane_[1].resize(size_t(pitch_[1]) * ch_);
        } else if (family == 5 && (id & 0x800u)) {
            layout_ = Layout::Planar;
            // Each nibble holds the divisor less one: the low byte 0x11 of kI420 gives 2 and 2,
            // the 0x10 of kI422 gives 2 across and 1 down.
            const int hd = int((id >> 4) & 0xF) + 1, vd = int(id & 0xF) + 1;
            cw_ = (w + hd - 1) / hd;
            ch_ = (h + vd - 1) / vd;
            pitch_[0] = w;
            pitch_[1] = pitch_[2] = cw_;
            plane_[0].resize(size_t(w) * h);
            plane_[1].resize(size_t(cw_) * ch_);
            plane_[2].resize(size_t(cw_) * ch_);
        } else {
            layout_ = Layout::Single;
            int bpp = 1;
            if (family == 5) bpp = (id & 0xFF) == 0 ? 3 : 2;
            // The second hex digit sets the pixel size: 0x15 is 2 bytes, 0x16 is 3 and 0x17 is 4.
            if (family == 1 || family == 3)
                bpp = int(((id >> 24) & 0xF) == 5 ? 2 : ((id >> 24) & 0xF) == 6 ? 3 : 4);
            int rowBytes = w * bpp;
            // Two pixels share four bytes, so an odd width still needs its whole last pair: 23
            // pixels take 48 bytes, not 46.
            if (family == 5 && bpp == 2) rowBytes = 4 * ((w + 1) / 2);
            pitch_[0] = pitch_[1] = pitch_[2] = rowBytes;
            plane_[0].resize(size_t(rowBytes) * h);
        }
        // Must come after the planes are sized, since resizing a vector can move its bytes.
        Bind();
    }
    // Written out because a memberwise copy would leave ptr_ aimed at the other image's buffers;
    // Bind points it at this object's own.
    Image(const Image& o)
        : id_(o.id_), w_(o.w_), h_(o.h_), cw_(o.cw_), ch_(o.ch_), layout_(o.layout_) {
        for (int i = 0; i < 3; ++i) {
            plane_[i] = o.plane_[i];
            pitch_[i] = o.pitch_[i];
        }
        Bind();
    }
    Image& operator=(const Image& o) {
        if (this == &o) return *this;
        id_ = o.id_;
        w_ = o.w_;
        h_ = o.h_;
        cw_ = o.cw_;
        ch_ = o.ch_;
        layout_ = o.layout_;
        for (int i = 0; i < 3; ++i) {
            plane_[i] = o.plane_[i];
            pitch_[i] = o.pitch_[i];
        }
        // Assigning the vectors may have reallocated them, and the layout may have changed, so the
        // pointers are taken afresh.
        Bind();
        return *this;
    }

    uint32_t id() const { return id_; }
    int width() const { return w_; }
    int height() const { return h_; }
    // In the order Y, U, V whatever the byte order in memory. The pointers hold until the image is
    // assigned to or a plane is resized.
    uint8_t* const* planes() { return ptr_; }
    const int32_t* pitches() const { return pitch_; }
    std::vector<uint8_t>& plane(int i) { return plane_[i]; }
    const std::vector<uint8_t>& plane(int i) const { return plane_[i]; }
    Layout layout() const { return layout_; }
    int chromaWidth() const { return cw_; }
    int chromaHeight() const { return ch_; }

    void Fill(Rng* rng) {
        for (auto& p : plane_)
            if (!p.empty()) rng->Fill(p.data(), p.size());
    }
    void Set(uint8_t v) {
        for (auto& p : plane_)
            if (!p.empty()) std::memset(p.data(), v, p.size());
    }
    // Compares plane bytes only, not ids or sizes, so callers should compare images made with the
    // same id and size.
    bool operator==(const Image& o) const {
        for (int i = 0; i < 3; ++i)
            if (plane_[i] != o.plane_[i]) return false;
        return true;
    }
    // The first differing byte, for messages.
    std::string FirstDifference(const Image& o) const {
        // Stops at the shorter plane, so planes that differ in length alone yield "none".
        for (int i = 0; i < 3; ++i)
            for (size_t k = 0; k < plane_[i].size() && k < o.plane_[i].size(); ++k)
                if (plane_[i][k] != o.plane_[i][k]) {
                    const int pitch = pitch_[i] ? pitch_[i] : 1;
                    return "plane " + std::to_string(i) + " row " + std::to_string(k / pitch) +
                           " byte " + std::to_string(k % pitch) + ": " +
                           std::to_string(plane_[i][k]) + " vs " + std::to_string(o.plane_[i][k]);
                }
        return "none";
    }

  private:
    // Sets ptr_ from the current plane buffers. For 0x70000002 the V byte comes first, so U starts
    // at byte 1 and V at byte 0; the other semi-planar ids are the reverse. One-plane images get
    // null chroma pointers.
    void Bind() {
        const uint32_t plain = id_ & ~0x3000u;
        ptr_[0] = plane_[0].data();
        if (layout_ == Layout::SemiPlanar) {
            uint8_t* c = plane_[1].data();
            const bool vFirst = plain == 0x70000002u;
            ptr_[1] = vFirst ? c + 1 : c;  // U
            ptr_[2] = vFirst ? c : c + 1;  // V
        } else if (layout_ == Layout::Planar) {
            ptr_[1] = plane_[1].data();
            ptr_[2] = plane_[2].data();
        } else {
            ptr_[1] = ptr_[2] = nullptr;
        }
    }

    uint32_t id_;
    int w_, h_, cw_ = 0, ch_ = 0;
    Layout layout_;
    std::vector<uint8_t> plane_[3];
    int32_t pitch_[3] = {0, 0, 0};
    uint8_t* ptr_[3] = {nullptr, nullptr, nullptr};
};

inline MPP_IMAGE_DESC Desc(uint32_t id, int w, int h, const void* palette = nullptr) {
    MPP_IMAGE_DESC d;
    std::memset(&d, 0, sizeof d);
    d.colorId = id;
    d.width = w;
    d.height = h;
    d.palette = palette;
    return d;
}

// Fields not set here stay zero, which leaves origins, source clip, dither and level adjustments
// for the caller to fill in.
inline MPP_PARAM Param(int32_t interpolation = 0, uint32_t orientation = 0,
                       int32_t mode = MPP_MODE_SPLIT) {
    MPP_PARAM p;
    std::memset(&p, 0, sizeof p);
    p.interpolation = interpolation;
    p.orientation = orientation;
    p.mode = mode;
    p.alpha = 255;
    return p;
}

// A post-processor that is destroyed with the object.
class Handle {
  public:
    Handle() = default;
    Handle(const MPP_IMAGE_DESC& dst, const MPP_IMAGE_DESC& src, const MPP_PARAM& p) {
        status_ = MPPCreate(&dst, &src, &p, &h_);
    }
    // Runs for a default or failed handle too, passing whatever h_ holds. Copying is deleted so
    // that no handle is destroyed twice.
    ~Handle() { MPPDestroy(h_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    MPP_RESULT status() const { return status_; }
    MPP_HANDLE get() const { return h_; }
    // Routes every pass of the handle (chain, generic only, plain generic).
    void SetRoute(int32_t route) {
        // Reads through h_, so check status() first. The second and third pass may be null.
        for (MPP_PASS* p : {h_->pass1, h_->pass2, h_->pass3})
            if (p) p->context->route = route;
    }

  private:
    MPP_HANDLE h_ = nullptr;
    MPP_RESULT status_ = MERR_FAILED;
};

// What a dispatch-rule case hands its chooser: the first pass's context of a
// handle made for the case (its block mode forced where the case asks) and
// the band the chooser sees, the pass's whole area in kernel coordinates or
// the case's narrower band width.
struct DispatchJob {
    // A copy by value, because the handle it came from is destroyed when DispatchJobOf returns.
    MPP_CONVERT_CONTEXT ctx;
    MIntRect band;
    bool made;  // false when the handle could not be made
};
template <class Case>
DispatchJob DispatchJobOf(const Case& c, const MPP_PARAM& p, const std::string& what) {
    Handle h(Desc(c.dst, c.dw, c.dh), Desc(c.src, c.sw, c.sh), p);
    // Zeroed, so made is false on the early return.
    DispatchJob job{};
    EXPECT_EQ(h.status(), MOK) << what;
    if (h.status() != MOK) return job;
    job.made = true;
    job.ctx = *h.get()->pass1->context;
    // Overrides the mode after the handle has been built, so a chooser can be shown a mode that
    // the builder did not pick; zero keeps the builder's.
    if (c.force) job.ctx.blockMode = c.force;
    // Kernel coordinates are transposed when swapXY is set: a 20 x 24 destination then gives a
    // band 24 wide and 20 high.
    const int kw = job.ctx.swapXY ? c.dh : c.dw, kh = job.ctx.swapXY ? c.dw : c.dh;
    job.band = {job.ctx.dstOrgX, job.ctx.dstOrgY,
                job.ctx.dstOrgX + (c.bandWidth ? c.bandWidth : kw), job.ctx.dstOrgY + kh};
    return job;
}

// Converts src into a new destination image of the given id and size.
inline Image Convert(uint32_t dstId, int dw, int dh, Image& src, const MPP_PARAM& p,
                     int32_t route = convert::kRouteChain, const MIntRect* rect = nullptr,
                     uint8_t fill = 0) {
    Image dst(dstId, dw, dh);
    // Bytes the conversion does not write keep this value, so a caller passing a rect can check
    // what lies outside it.
    dst.Set(fill);
    const MPP_IMAGE_DESC dd = Desc(dstId, dw, dh);
    const MPP_IMAGE_DESC sd = Desc(src.id(), src.width(), src.height());
    Handle h(dd, sd, p);
    EXPECT_EQ(h.status(), MOK) << "MPPCreate";
    // EXPECT_EQ does not end the function, so this return keeps a failed handle from being used;
    // the caller gets the image holding only the fill.
    if (h.status() != MOK) return dst;
    h.SetRoute(route);
    EXPECT_EQ(MPProcess(h.get(), dst.planes(), rect, dst.pitches(), src.planes(), src.pitches()),
              MOK);
    return dst;
}

}  // namespace lupex::test
