// libFuzzer target: the editor component on arbitrary bytes. Open, a
// transform code and a crop chosen from the input's size, the blocks of the
// whole image read, turned and written (or, where blocks cannot move, the
// planes), and an RGB rectangle read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "jpeg/editor_component.h"

namespace {

// Runs one component per input through as many of its operations as that input allows. The entry
// point opens it on two memory streams and hands it to Exercise, which asks GetDataInfo for a
// layout, sizes its buffers from it and only then reads. A refused call ends its branch without
// being reported, since only crashes and sanitizer findings count. The streams are closed after
// the component that uses them.
struct Component {
    MCodecComponent* c = nullptr;
    const MCodecComponentEditorOps* ops = nullptr;
    MStatus Set(uint32_t id, void* v, int32_t size) { return ops->common.SetProp(c, id, v, size); }
};

void Exercise(Component& e, size_t inputSize) {
    int32_t size[2] = {}, mcu[2] = {};
    e.ops->common.GetProp(e.c, JPG_EDIT_PROP_OUTPUT_SIZE, size, 8);
    e.ops->common.GetProp(e.c, JPG_EDIT_PROP_MCU_SIZE, mcu, 8);
    // The limit of 2^20 pixels keeps buffers and run time small, and the product is taken in 64
    // bits because two int32 sides can overflow. The MCU sides are divisors below, so they must be
    // positive.
    if (int64_t(size[0]) * size[1] > (int64_t(1) << 20) || mcu[0] <= 0 || mcu[1] <= 0) return;
    // The low three bits of the size pick the code and the next bit the crop: 19 bytes give code 3
    // uncropped, 27 bytes code 3 with a crop.
    int32_t code = int32_t(inputSize % 8);
    // Sides are exchanged only if the component accepted a code that turns the image.
    bool swap = e.Set(JPG_EDIT_PROP_TRANSFORM, &code, 4) == MOK &&
                (code == 3 || code == 5 || code == 6 || code == 7);
    if ((inputSize / 8) & 1) {
        // A 100 x 100 output gives {25, 20, 67, 99}. Tiny outputs give empty rectangles, which the
        // component may refuse.
        MIntRect crop = {size[0] / 4, size[1] / 5, size[0] - size[0] / 3, size[1] - 1};
        e.Set(JPG_EDIT_PROP_CROP, &crop, sizeof crop);
    }
    MIntRect all = {0, 0, size[0], size[1]};
    JpgEditData in{};
    in.kind = JPG_EDIT_DATA_COEFFICIENTS;
    MIntRect rect = all;
    if (e.ops->GetDataInfo(e.c, &rect, &in) == MOK) {
        int32_t columns = (in.image.width + mcu[0] - 1) / mcu[0];
        int32_t rows = (in.image.height + mcu[1] - 1) / mcu[1];
        std::vector<uint8_t> a(size_t(rows) * size_t(in.image.pitch)), b(a.size());
        in.image.data = a.data();
        if (e.ops->ReadData(e.c, &rect, &in) == MOK) {
            JpgEditData out{};
            out.image.data = b.data();
            // Turning makes columns into rows: with 6 columns and 4 rows the pitch shrinks to 4/6,
            // and 6 rows of it fill the same number of bytes, so b can be as large as a.
            out.image.pitch = swap ? in.image.pitch / columns * rows : in.image.pitch;
            out.image.height = swap ? columns * mcu[0] : in.image.height;
            if (e.ops->TransformDCT(e.c, &in, &out) == MOK) {
                out.kind = JPG_EDIT_DATA_COEFFICIENTS;
                e.ops->WriteData(e.c, &out);
            }
        }
    } else {
        JpgEditData planes{};
        planes.kind = JPG_EDIT_DATA_PLANAR;
        rect = all;
        std::vector<uint8_t> buffer[3];
        if (e.ops->GetDataInfo(e.c, &rect, &planes) == MOK) {
            for (int k = 0; k < 3; ++k) {
                buffer[k].resize(size_t(planes.planes.height[k]) * size_t(planes.planes.pitch[k]));
                planes.planes.plane[k] = buffer[k].empty() ? nullptr : buffer[k].data();
            }
            if (e.ops->ReadData(e.c, &rect, &planes) == MOK) e.ops->WriteData(e.c, &planes);
        }
    }
    JpgEditData rgb{};
    rgb.kind = JPG_EDIT_DATA_RGB;
    // Always 37 x 29, so on small images it reaches past the edge: a side of 10 gives 3 to 40.
    rect = MIntRect{size[0] / 3, size[1] / 3, size[0] / 3 + 37, size[1] / 3 + 29};
    if (e.ops->GetDataInfo(e.c, &rect, &rgb) == MOK) {
        std::vector<uint8_t> pixels(size_t(rgb.image.height) * size_t(rgb.image.pitch));
        rgb.image.data = pixels.data();
        e.ops->ReadData(e.c, &rect, &rgb);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once and shared by all inputs; the static pointer keeps it reachable for leak checking.
    static OMCM_CMgr* manager = [] {
        OMCM_CMgr* m = nullptr;
        OMCM_Create(nullptr, &m);
        return m;
    }();
    if (size == 0 || size > (1u << 24)) return 0;
    // A copy, because libFuzzer forbids a target to change its input.
    std::vector<uint8_t> bytes(data, data + size);
    MStream* in = MStreamOpenFromMemoryBlock(bytes.data(), int32_t(size));
    MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
    void* made = nullptr;
    if (in && out && MEditor_OJL2Create(manager, &made) == MOK) {
        Component e;
        e.c = static_cast<MCodecComponent*>(made);
        e.ops = MCodecEditorOps(e.c);
        JpgEditOpenParam record{0, in, out};
        if (e.ops->common.Open(e.c, &record) == MOK) Exercise(e, size);
        // Close also runs after a failed Open, as the component exists either way.
        e.ops->common.Close(e.c);
    }
    if (in) MStreamClose(in);
    if (out) MStreamClose(out);
    return 0;
}
