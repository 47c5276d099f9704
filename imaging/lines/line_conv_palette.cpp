// Palettes of the line converters: the default palettes, the alpha rule of
// palette entries and the preparation of the source palette copy.
#include <array>

#include "imaging/lines/line_conv_classes.h"

namespace lupex::imaging::lineconv {
namespace {

using PaletteBytes = std::array<uint8_t, 1024>;

constexpr PaletteBytes MakeDefaultPalette(int32_t bits) {
    // Sized for 256 entries of 4 bytes; entries past the depth's count stay zero.
    PaletteBytes p{};
    const int32_t n = PaletteEntries(bits);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t level = 0, alpha = 0;
        if (bits == 1)
            level = alpha = i ? 255 : 0;
        else if (bits == 2)
            level = alpha = uint8_t(i * 64);
        else {
            // Dividing by n - 1 makes the last level exactly 255: with 16 entries the step is 17,
            // so entry 5 is 85.
            level = uint8_t(i * 255 / (n - 1));
            alpha = 255;
        }
        p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = level;
        p[4 * i + 3] = alpha;
    }
    return p;
}

// Built at compile time with static lifetime, so pointers from DefaultPalette stay valid and must
// not be freed.
constexpr PaletteBytes kDefault1 = MakeDefaultPalette(1);
constexpr PaletteBytes kDefault2 = MakeDefaultPalette(2);
constexpr PaletteBytes kDefault4 = MakeDefaultPalette(4);
constexpr PaletteBytes kDefault8 = MakeDefaultPalette(8);

// Entries are stored blue, green, red, alpha; BuildTable reads byte 2 as red, so this order must
// not change.
void SetEntry(uint8_t* e, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    e[0] = b;
    e[1] = g;
    e[2] = r;
    e[3] = a;
}

// The source palette copy under the transparency settings then in force.
void PrepareSourcePalette(const MdConvertState* st, const uint8_t* src, uint8_t* dst,
                          int32_t count) {
    const uint8_t* bg = st->background;
    // Tested first, so the PNG rules win when both transparency flags are set.
    if (st->pngTransparency) {
        for (int32_t n = 0; n < count; ++n) {
            const uint8_t* e = src + 4 * n;
            uint8_t* o = dst + 4 * n;
            // Example: a black channel with alpha 128 gives (128 * -255) >> 8 = -128, less 1 is
            // -129, whose low byte is 127.
            if (!st->supportTransparency) {
                // Blended over white, the entry is opaque.
                SetEntry(o, BlendOverWhite(e[0], e[3]), BlendOverWhite(e[1], e[3]),
                         BlendOverWhite(e[2], e[3]), 255);
            } else if (st->backgroundSet && e[3] == 0) {
                // Only fully transparent entries take the background.
                SetEntry(o, bg[0], bg[1], bg[2], st->transColor);
            } else {
                SetEntry(o, e[0], e[1], e[2], e[3]);
            }
        }
        return;
    }
    if (!st->gifTransparency) {
        std::memcpy(dst, src, size_t(4 * count));
        return;
    }
    // Alpha bytes of the input are ignored here: every entry starts opaque, and only the
    // transparent index is rewritten below.
    for (int32_t n = 0; n < count; ++n) {
        const uint8_t* e = src + 4 * n;
        SetEntry(dst + 4 * n, e[0], e[1], e[2], 255);
    }
    // A transparent index beyond the palette marks no entry.
    if (st->gifTransIndex >= uint32_t(count)) return;
    const uint8_t* e = src + 4 * st->gifTransIndex;
    uint8_t* o = dst + 4 * st->gifTransIndex;
    // A background takes precedence over real transparency; with neither, the entry becomes opaque
    // white.
    if (st->backgroundSet)
        SetEntry(o, bg[0], bg[1], bg[2], st->transColor);
    else if (st->supportTransparency)
        SetEntry(o, e[0], e[1], e[2], 0);
    else
        SetEntry(o, 255, 255, 255, 255);
}

// Replaces *copy with a new block of `bytes`; false (and no copy) without memory.
bool Reallocate(uint8_t** copy, int32_t bytes) {
    // The old block goes before the new palette is read, so a caller must not pass back a pointer
    // obtained from MdGetPalette. If the allocation then fails the pointer is null, and rows fall
    // back to the default palette instead of using freed memory.
    MMemFree(nullptr, *copy);
    *copy = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes));
    return *copy != nullptr;
}

}  // namespace

const uint8_t* DefaultPalette(int32_t bits) {
    switch (bits) {
        case 1:
            return kDefault1.data();
        case 2:
            return kDefault2.data();
        case 4:
            return kDefault4.data();
        default:
            return kDefault8.data();
    }
}

}  // namespace lupex::imaging::lineconv

namespace lupex::imaging {

uint8_t ConvertAlphaByte(const MdConvertState* state, uint8_t alpha) {
    const bool on = state->transparencyOn != 0;
    // Only an enabled value of 0 changes the result: with transparency on, alpha 200 becomes 55,
    // and with it off the pixel gets 0 instead of 255. An enabled non-zero value acts as if
    // disabled.
    if (state->alphaEnable && state->alphaValue == 0) return on ? uint8_t(255 - alpha) : uint8_t(0);
    return on ? alpha : uint8_t(255);
}

}  // namespace lupex::imaging

using namespace lupex::imaging::lineconv;

// The source palette is converted under the options in force at this call, so background,
// transparency and trans-colour must be set first; changing them later rebuilds the pixel table
// but not this copy. A palette for a side whose depth takes none is ignored without an error.
MStatus MdSetPallette(MdConvertState* state, const uint8_t* sourcePalette,
                      const uint8_t* destinationPalette) {
    if (!state) return MERR_INVALID_PARAM;
    // Failure on one side does not stop the other from being replaced.
    MStatus status = MOK;
    if (sourcePalette && IsPaletteDepth(state->sourceBits)) {
        const int32_t count = PaletteEntries(state->sourceBits);
        if (Reallocate(&state->sourcePalette, 4 * count))
            PrepareSourcePalette(state, sourcePalette, state->sourcePalette, count);
        else
            status = MERR_NO_MEMORY;
        // Reset even when the allocation failed, because the cached table was built from the
        // palette just freed.
        state->tableBuilder = nullptr;
    }
    // Unlike the source palette, this one is copied as given, with no transparency rules applied.
    if (destinationPalette && IsPaletteDepth(state->destinationBits)) {
        const int32_t bytes = 4 * PaletteEntries(state->destinationBits);
        if (Reallocate(&state->destinationPalette, bytes))
            std::memcpy(state->destinationPalette, destinationPalette, size_t(bytes));
        else
            status = MERR_NO_MEMORY;
    }
    return status;
}

// The pointers stay owned by the state and are null where no palette was set. A later
// MdSetPallette that replaces that side, or MdUninitConvert, frees them.
MStatus MdGetPalette(MdConvertState* state, uint8_t** sourcePalette, uint8_t** destinationPalette) {
    if (!state || !sourcePalette || !destinationPalette) return MERR_INVALID_PARAM;
    *sourcePalette = state->sourcePalette;
    *destinationPalette = state->destinationPalette;
    return MOK;
}
