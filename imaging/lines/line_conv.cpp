// Converter states: creation, rows, mode switches and option setters.
#include "imaging/imaging.h"
#include "imaging/lines/line_conv_classes.h"

using namespace lupex::imaging;
using namespace lupex::imaging::lineconv;

namespace {

// Options change what the palette table holds.
void Touch(MdConvertState* state) {
    // TableFor compares this pointer with the builder it needs; null matches none, so the next row
    // that uses the table rebuilds it.
    state->tableBuilder = nullptr;
}

// The key holds the source id in its upper 16 bits and the destination id in its lower 16. The
// depths taken here later decide whether MdSetPallette accepts a palette and how many entries it
// copies.
void InitState(MdConvertState* state, uint32_t key) {
    state->key = key;
    state->sourceBits = MdUtilsGetColorDepth(key >> 16);
    state->destinationBits = MdUtilsGetColorDepth(key & 0xFFFFu);
}

}  // namespace

MStatus MdInitConvert(uint32_t key, MdConvertState** state) {
    if (!state) return MERR_INVALID_PARAM;
    *state = nullptr;
    auto* st = static_cast<MdConvertState*>(MMemAlloc(nullptr, int32_t(sizeof(MdConvertState))));
    if (!st) return MERR_NO_MEMORY;
    // Zero is the starting state the other functions rely on: no palettes to free, options off and
    // no table built.
    std::memset(st, 0, sizeof *st);
    InitState(st, key);
    if (const MStatus status = SelectConverter(st); status != MOK) {
        MMemFree(nullptr, st);
        return status;
    }
    *state = st;
    return MOK;
}

// Also ends the life of the pointers MdGetPalette handed out, which are these same blocks.
void MdUninitConvert(MdConvertState* state) {
    if (!state) return;
    MMemFree(nullptr, state->sourcePalette);
    MMemFree(nullptr, state->destinationPalette);
    MMemFree(nullptr, state);
}

void MdConvertLine(const uint8_t* source, uint8_t* destination, int32_t width,
                   MdConvertState* state) {
    // Bad arguments return silently with the destination untouched; there is no status to check.
    if (!state || !state->row || !source || !destination || width <= 0 || width > kMaxRowWidth)
        return;
    state->row(source, destination, width, state);
}

void MdConvertLine_ICO(const uint8_t* source, const uint8_t* mask, uint8_t* destination,
                       int32_t width, MdConvertState* state) {
    if (!state || !state->iconRow || !source || !mask || !destination || width <= 0 ||
        width > kMaxRowWidth)
        return;
    state->iconRow(source, mask, destination, width, state);
}

MStatus MdConvertRGB(const uint8_t* source, uint8_t* destination, uint32_t sourceId,
                     uint32_t destinationId, int32_t width) {
    // A wider id would spill into the other half of the key: destination 0x10005 would set bit 0
    // of the source id.
    if (sourceId > 0xFFFFu || destinationId > 0xFFFFu) return MERR_UNSUPPORTED;
    MdConvertState st{};
    InitState(&st, sourceId << 16 | destinationId);
    if (const MStatus status = SelectConverter(&st); status != MOK) return status;
    // Checked after the selection, so a width of 0 with null pointers can be used to ask whether a
    // pair of ids is supported.
    if (width <= 0) return MOK;
    if (!source || !destination || width > kMaxRowWidth) return MERR_INVALID_PARAM;
    st.row(source, destination, width, &st);
    return MOK;
}

MStatus MdSetFillMode(MdConvertState* state, int32_t mode) {
    if (!state || mode != 1 || state->key == 0) return MERR_INVALID_PARAM;
    if (!state->entry || !state->entry->fill) return MERR_UNSUPPORTED;
    // No Touch is needed: fill rows use a different table builder from plain rows, so TableFor
    // notices the switch itself.
    state->row = state->entry->fill;
    return MOK;
}

void MdSetbICOTransColor(MdConvertState* state, int32_t flag) {
    if (!state) return;
    state->iconTransparency = flag;
    // Icon rows share the plain table and replace its alpha byte from the mask, so the table stays
    // valid.
    if (state->entry && state->entry->icon) state->iconRow = state->entry->icon;
}

void MdSetTransColor(MdConvertState* state, uint8_t value) {
    if (!state) return;
    // Direct rows read this value afresh, but a palette copy already made keeps the old one. Set
    // it before MdSetPallette.
    state->transColor = value;
    Touch(state);
}

void MdSetBackGroundColor(MdConvertState* state, uint32_t colour) {
    if (!state) return;
    // Lowest byte first, matching the blue, green, red order of palette entries: 0x00112233 gives
    // 0x33, 0x22, 0x11, 0.
    for (int i = 0; i < 4; ++i) state->background[i] = uint8_t(colour >> (8 * i));
    // A separate flag, because colour 0 is a valid background.
    state->backgroundSet = 1;
    Touch(state);
}

void MdSetbTransColorGif(MdConvertState* state, int32_t flag) {
    if (!state) return;
    state->gifTransparency = flag;
    // The GIF and PNG setters both write transparencyOn, so the later call decides it.
    state->transparencyOn = flag;
    Touch(state);
}

void MdSetbTransColorPng(MdConvertState* state, int32_t flag) {
    if (!state) return;
    state->pngTransparency = flag;
    state->transparencyOn = flag;
    Touch(state);
}

void MdSetdwTransColorGif(MdConvertState* state, uint32_t index) {
    if (!state) return;
    state->gifTransIndex = index;
    Touch(state);
}

void MdSetbSupportTransparency(MdConvertState* state, int32_t flag) {
    if (!state) return;
    state->supportTransparency = flag;
    Touch(state);
}

void MdSetAlpha(MdConvertState* state, int32_t enable, int32_t value) {
    if (!state) return;
    state->alphaEnable = enable;
    state->alphaValue = value;
    Touch(state);
}
