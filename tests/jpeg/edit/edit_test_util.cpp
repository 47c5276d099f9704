/*
 * Drives one editor component from an in-memory JPEG to an in-memory output. EditSession owns the
 * two streams and the component, and the free functions pass coefficient blocks through it:
 * ReadBlocks fetches them, TurnBlocks rearranges them under the session's transform code, Write
 * encodes them and Finish collects the bytes. Crop and code have to be set before the first write.
 * The checking helpers work on finished files, either by running jpegtran or by comparing
 * coefficients and header segments.
 */
#include "jpeg/edit/edit_test_util.h"

#include <algorithm>
#include <cstring>

namespace lupex::test {

// The index is the transform code, so the order is fixed: entry 3 must be the 90 degree rotation
// that code 3 asks of the editor.
const char* const kJpegtranOps[8] = {"",           "-flip horizontal", "-flip vertical",
                                     "-rotate 90", "-rotate 180",      "-rotate 270",
                                     "-transpose", "-transverse"};

// The status of Open is stored, not expected, so that tests can hand in files that must be
// refused.
EditSession::EditSession(const Bytes& jpeg, OMCM_CMgr* m) : input(jpeg), manager(m) {
    if (!manager) {
        EXPECT_EQ(OMCM_Create(nullptr, &manager), MOK);
        ownsManager = true;
    }
    // An empty vector may hand out a null pointer, and null with size 0 is how the growable output
    // stream is opened below; one zero byte keeps the input a real block.
    if (input.empty()) input.push_back(0);
    in = MStreamOpenFromMemoryBlock(input.data(), int32_t(input.size()));
    out = MStreamOpenFromMemoryBlock(nullptr, 0);
    void* c = nullptr;
    EXPECT_EQ(MEditor_OJL2Create(manager, &c), MOK);
    component = static_cast<MCodecComponent*>(c);
    JpgEditOpenParam record{0, in, out};
    open = ops()->common.Open(component, &record);
}

// The component goes before the streams it was opened on, and a manager made here goes last. After
// Finish the component is null and is not closed a second time.
EditSession::~EditSession() {
    if (component) ops()->common.Close(component);
    if (in) MStreamClose(in);
    if (out) MStreamClose(out);
    if (ownsManager) OMCM_Destroy(manager);
}

MStatus EditSession::Set(uint32_t id, int32_t v) {
    return ops()->common.SetProp(component, id, &v, 4);
}
MStatus EditSession::Set(uint32_t id, int32_t a, int32_t b) {
    int32_t v[2] = {a, b};
    return ops()->common.SetProp(component, id, v, 8);
}
MStatus EditSession::Set(uint32_t id, const MIntRect& r) {
    // SetProp takes a writable pointer and can change the value behind it, so it gets a copy and
    // the caller's rectangle stays as it was.
    MIntRect copy = r;
    return ops()->common.SetProp(component, id, &copy, sizeof copy);
}
MStatus EditSession::Get(uint32_t id, int32_t* v, int32_t size) {
    return ops()->common.GetProp(component, id, v, size);
}
MStatus EditSession::Info(MIntRect* rect, JpgEditData* data) {
    return ops()->GetDataInfo(component, rect, data);
}
MStatus EditSession::Read(MIntRect rect, JpgEditData* data) {
    return ops()->ReadData(component, &rect, data);
}
MStatus EditSession::Write(JpgEditData* data) {
    return ops()->WriteData(component, data);
}
MStatus EditSession::Transform(JpgEditData* source, JpgEditData* destination) {
    return ops()->TransformDCT(component, source, destination);
}

// Closes before measuring the stream, so bytes written during Close are counted. A second call
// skips Close, reports MOK and returns the same bytes again.
Bytes EditSession::Finish(MStatus* close) {
    MStatus st = component ? ops()->common.Close(component) : MOK;
    component = nullptr;
    if (close) *close = st;
    // A negative size would turn into a huge size_t, so it is clamped to an empty result.
    Bytes bytes(size_t(std::max(0, OMStreamMemGetSize(out))));
    MStreamSeek(out, MSTREAM_SEEK_START, 0);
    if (!bytes.empty()) MStreamRead(out, bytes.data(), int32_t(bytes.size()));
    return bytes;
}

MStatus ReadBlocks(EditSession& s, MIntRect rect, Blocks* out) {
    out->data = JpgEditData{};
    out->data.kind = JPG_EDIT_DATA_COEFFICIENTS;
    // Info may rewrite the rectangle, and the read below uses the rewritten one.
    if (MStatus st = s.Info(&rect, &out->data)) return st;
    int32_t mcu[2];
    s.Get(JPG_EDIT_PROP_MCU_SIZE, mcu, 8);
    // The pitch counts the bytes of a whole MCU row, not of a pixel line. For 128x96 at 4:2:0 it
    // is 8 MCUs * 6 blocks * 128 bytes = 6144, with 96 / 16 = 6 rows.
    size_t rows = size_t((out->data.image.height + mcu[1] - 1) / mcu[1]);
    out->buffer.assign(rows * size_t(out->data.image.pitch) / 2, 0);
    out->data.image.data = out->buffer.data();
    return s.Read(rect, &out->data);
}

MStatus TurnBlocks(EditSession& s, Blocks& in, Blocks* out) {
    int32_t mcu[2];
    s.Get(JPG_EDIT_PROP_MCU_SIZE, mcu, 8);
    int32_t columns = (in.data.image.width + mcu[0] - 1) / mcu[0];
    int32_t rows = (in.data.image.height + mcu[1] - 1) / mcu[1];
    int32_t mcuBytes = in.data.image.pitch / columns;
    // Room for either orientation: the larger MCU count each way.
    int32_t n = std::max(columns, rows);
    out->data = JpgEditData{};
    out->data.kind = JPG_EDIT_DATA_COEFFICIENTS;
    out->data.image.pitch = n * mcuBytes;
    out->data.image.height = n * std::max(mcu[0], mcu[1]);
    out->buffer.assign(size_t(n) * size_t(out->data.image.pitch) / 2, 0);
    out->data.image.data = out->buffer.data();
    return s.Transform(&in.data, &out->data);
}

EditResult EditBlocks(const Bytes& jpeg, int32_t code, const MIntRect* crop, int bandRows,
                      bool cropFirst) {
    EditResult r;
    EditSession s(jpeg);
    r.status = s.open;
    if (r.status != MOK) return r;
    if (crop && cropFirst) r.status = s.Set(JPG_EDIT_PROP_CROP, *crop);
    if (r.status == MOK) r.status = s.Set(JPG_EDIT_PROP_TRANSFORM, code);
    if (r.status == MOK && crop && !cropFirst) r.status = s.Set(JPG_EDIT_PROP_CROP, *crop);
    Blocks in, turned;
    if (r.status == MOK) r.status = ReadBlocks(s, MIntRect{0, 0, 1 << 20, 1 << 20}, &in);
    if (r.status == MOK) r.status = TurnBlocks(s, in, &turned);
    if (r.status == MOK && bandRows <= 0) r.status = s.Write(&turned.data);
    if (r.status == MOK && bandRows > 0) {
        // Bands of whole MCU rows of the output.
        int32_t mcu[2];
        s.Get(JPG_EDIT_PROP_MCU_SIZE, mcu, 8);
        // These codes exchange the axes, so an output MCU is as high as an input MCU is wide: 16x8
        // turns into 8x16, and two rows make bands of 32 lines.
        bool swap = code == 3 || code == 5 || code == 6 || code == 7;
        int32_t mcuHeight = swap ? mcu[0] : mcu[1];
        int32_t lines = bandRows * mcuHeight;
        for (int32_t y = 0; r.status == MOK && y < turned.data.image.height; y += lines) {
            JpgEditData band = turned.data;
            band.image.height = std::min(lines, turned.data.image.height - y);
            // Line y = 32 with 16-line MCUs starts two pitches into the buffer.
            band.image.data = reinterpret_cast<uint8_t*>(turned.data.image.data) +
                              size_t(y / mcuHeight) * size_t(turned.data.image.pitch);
            r.status = s.Write(&band);
        }
    }
    r.out = s.Finish(&r.close);
    return r;
}

Bytes Jpegtran(const Bytes& jpeg, const std::string& args) {
    TempDir dir;
    std::string in = dir / "in.jpg", out = dir / "out.jpg";
    WriteFile(in, jpeg);
    // Error output is folded into the captured text so that a failure message can show it.
    CommandResult c = Run("jpegtran -copy none " + args + " -outfile " + out + " " + in + " 2>&1");
    EXPECT_EQ(c.status, 0) << "jpegtran " << args << ": " << c.output;
    return ReadFile(out);
}

bool SameCoefficients(const Coefficients& a, const Coefficients& b, std::string* why) {
    if (a.count != b.count) {
        *why = "component counts " + std::to_string(a.count) + " and " + std::to_string(b.count);
        return false;
    }
    for (int i = 0; i < a.count; ++i) {
        if (a.blocksWide[i] != b.blocksWide[i] || a.blocksHigh[i] != b.blocksHigh[i]) {
            *why = "component " + std::to_string(i) + " blocks " + std::to_string(a.blocksWide[i]) +
                   "x" + std::to_string(a.blocksHigh[i]) + " and " +
                   std::to_string(b.blocksWide[i]) + "x" + std::to_string(b.blocksHigh[i]);
            return false;
        }
        for (size_t k = 0; k < a.blocks[i].size(); ++k)
            if (a.blocks[i][k] != b.blocks[i][k]) {
                // Index 1000 in a component 16 blocks wide is coefficient 40 of block 15, reported
                // as (15, 0).
                size_t block = k / 64;
                *why = "component " + std::to_string(i) + " block (" +
                       std::to_string(block % size_t(a.blocksWide[i])) + ", " +
                       std::to_string(block / size_t(a.blocksWide[i])) + ") coefficient " +
                       std::to_string(k % 64) + ": " + std::to_string(a.blocks[i][k]) + " and " +
                       std::to_string(b.blocks[i][k]);
                return false;
            }
    }
    return true;
}

Bytes Segments(const Bytes& jpeg, std::vector<int> codes) {
    Bytes out;
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        int code = jpeg[p + 1];
        size_t length = (size_t(jpeg[p + 2]) << 8) | jpeg[p + 3];
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            out.insert(out.end(), jpeg.begin() + long(p),
                       jpeg.begin() + long(std::min(jpeg.size(), p + 2 + length)));
        if (code == 0xDA) break;
        // The stored length includes its own two bytes but not the marker: a segment at 2 with
        // length 16 is followed by one at 20.
        p += 2 + length;
    }
    return out;
}

}  // namespace lupex::test
