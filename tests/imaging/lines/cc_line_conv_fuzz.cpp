// Fuzzes the line converters: any selector pair, options, palette, width and
// mode over rows sized exactly for the width, so that any read or write
// outside a row is caught by the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/imaging.h"
#include "imaging/line_conv.h"
#include "imaging/lines/line_conv_state.h"

namespace {

// Bytes of a packed row, rounded up so that a partly used last byte counts: 9 pixels of 1 bit take
// (9 + 7) / 8 = 2. Id 18 gets its 8 bits here instead of from MdUtilsGetColorDepth.
size_t RowBytes(uint32_t id, int32_t width) {
    const int32_t bits = id == 18 ? 8 : MdUtilsGetColorDepth(id);
    return (size_t(width) * size_t(bits) + 7) / 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    int32_t count = 0;
    const auto* table = lupex::imaging::lineconv::LineConverterTable(&count);
    // The remainder keeps the choice inside the table, so the input always names a listed pair.
    const uint32_t key = table[data[0] % count].key;
    const uint8_t flags = data[1], transColor = data[2], transIndex = data[3];
    const int32_t width = int32_t((data[4] | data[5] << 8) % 4097) - 1;  // -1 to 4095
    const uint8_t mode = data[6];
    data += 8;
    size -= 8;

    MdConvertState* st = nullptr;
    if (MdInitConvert(key, &st) != MOK) return 0;
    MdSetbTransColorGif(st, flags & 1);
    if (flags & 2) MdSetbTransColorPng(st, 1);
    MdSetbSupportTransparency(st, (flags >> 2) & 1);
    if (flags & 8) MdSetBackGroundColor(st, 0x11223344u);
    MdSetAlpha(st, (flags >> 4) & 1, (flags >> 5) & 1);
    MdSetTransColor(st, transColor);
    // Flag 0x40 sets the upper 24 bits, which puts the index past 255 and so past the end of a
    // 256-entry palette.
    MdSetdwTransColorGif(st, flags & 0x40 ? 0xFFFFFF00u | transIndex : transIndex);
    // One block of 256 four-byte entries serves as source and destination palette; it is then
    // consumed, so pixels come from the bytes after it.
    if (flags & 0x80 && size >= 1024) {
        MdSetPallette(st, data, data);
        data += 1024;
        size -= 1024;
    }
    if (mode & 1) MdSetFillMode(st, 1);
    if (mode & 2) MdSetbICOTransColor(st, 1);

    const int32_t w = width < 0 ? width : std::max<int32_t>(0, std::min<int32_t>(width, 4095));
    const size_t srcBytes = w > 0 ? RowBytes(key >> 16, w) : 0;
    std::vector<uint8_t> src(data, data + std::min(size, srcBytes));
    // Short input is padded with zeros up to exactly one row.
    src.resize(srcBytes);
    std::vector<uint8_t> dst(w > 0 ? RowBytes(key & 0xFFFF, w) : 0);
    std::vector<uint8_t> mask(w > 0 ? (size_t(w) + 7) / 8 : 0, transColor);
    MdConvertLine(src.data(), dst.data(), w, st);
    // Runs only under the bit that switched icon mode on above.
    if (mode & 2) MdConvertLine_ICO(src.data(), mask.data(), dst.data(), w, st);
    if (mode & 4) {
        std::vector<uint8_t> out(dst.size());
        MdConvertRGB(src.data(), out.data(), key >> 16, key & 0xFFFF, w);
    }
    MdUninitConvert(st);
    return 0;
}
