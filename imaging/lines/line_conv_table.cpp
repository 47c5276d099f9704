// The selector table, built from line_conv_table.def, and its lookup.
#include "imaging/lines/line_conv_classes.h"
#include "platform/cpu_features.h"

namespace lupex::imaging::lineconv {
namespace {

// Builds the selector array at compile time and installs its matches in a converter state: a key
// holds the source id in its high half and the destination id in its low half, so ascending keys
// run by source, then by destination.
#define LC(src, dst, swap, Class) \
    MakeEntry<Class<src, (swap) != 0>>((uint32_t(src) << 16) | uint32_t(dst), swap, #Class),
constexpr LineConverterEntry kTable[] = {
#include "imaging/lines/line_conv_table.def"
};
#undef LC

constexpr int32_t kTableSize = int32_t(sizeof kTable / sizeof kTable[0]);
static_assert(kTableSize == 111, "the selector has 111 pairs");

constexpr bool KeysAscending() {
    for (int32_t i = 1; i < kTableSize; ++i)
        if (kTable[i - 1].key >= kTable[i].key) return false;
    return true;
}
static_assert(KeysAscending(), "the table is searched by bisection");

}  // namespace

const LineConverterEntry* LineConverterTable(int32_t* count) {
    if (count) *count = kTableSize;
    return kTable;
}

// Narrows the half-open range lo to hi, first probing entry 55 of 111, until lo is the first entry
// whose key is not below the wanted one.
const LineConverterEntry* FindLineConverter(uint32_t key) {
    int32_t lo = 0, hi = kTableSize;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (kTable[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // A key above the last entry leaves lo at kTableSize, so the bound is tested before the entry
    // is read.
    return lo < kTableSize && kTable[lo].key == key ? &kTable[lo] : nullptr;
}

}  // namespace lupex::imaging::lineconv

namespace lupex::imaging {

MStatus SelectConverter(MdConvertState* state) {
    // Cleared before the lookup, so an unsupported key leaves no row function of the previous pair
    // behind.
    state->swap = 0;
    state->row = nullptr;
    state->iconRow = nullptr;
    state->tableBuilder = nullptr;
    state->entry = lineconv::FindLineConverter(state->key);
    if (!state->entry) return MERR_UNSUPPORTED;
    // The vector rows need the SSE4.2 level; capped below it, the scalar reference.
    state->row = platform::PickForLevel<lineconv::RowFn>(state->entry->reference,
                                                         state->entry->plain, nullptr);
    state->swap = state->entry->swap;
    return MOK;
}

}  // namespace lupex::imaging
