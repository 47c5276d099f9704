// The row-function classes of the selector table and the three row templates
// (plain, fill, icon) every class is instantiated with. A class pairs a
// source layout with a destination layout; its template arguments are the
// cell's source id and swap mark.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "imaging/imaging.h"
#include "imaging/lines/line_conv_pixels.h"
#include "imaging/lines/line_conv_state.h"
#include "imaging/lines/line_conv_vector.h"

namespace lupex::imaging::lineconv {

enum class ClassKind { Direct, Indexed, Copy };

template <class Src, class Dst, bool HasFill, bool HasIcon = false>
struct DirectClass {
    static constexpr ClassKind kKind = ClassKind::Direct;
    using Source = Src;
    using Dest = Dst;
    static constexpr bool kFill = HasFill;
    static constexpr bool kIcon = HasIcon;
};

template <int Bits, Levels L, class Dst, bool HasFill, bool HasIcon = false>
struct IndexedClass {
    static constexpr ClassKind kKind = ClassKind::Indexed;
    using Source = IndexSource<Bits, L>;
    using Dest = Dst;
    static constexpr bool kFill = HasFill;
    static constexpr bool kIcon = HasIcon;
};

struct CopyClass {
    static constexpr ClassKind kKind = ClassKind::Copy;
    static constexpr bool kFill = false;
    static constexpr bool kIcon = false;
};

constexpr int IndexBits(uint32_t id) {
    return id == MD_OLD_COLOR_INDEX1   ? 1
           : id == MD_OLD_COLOR_INDEX2 ? 2
           : id == MD_OLD_COLOR_INDEX4 ? 4
                                       : 8;
}
// Grey ids 26 to 30 hold 1 to 16 bits.
constexpr int GreyBits(uint32_t id) {
    return 1 << (id - MD_OLD_COLOR_GRAY1);
}

// Both branches are named, so the 16-bit one still names a valid 8-bit source.
template <uint32_t S, class Dst>
using GreyClass =
    std::conditional_t<S == 30, DirectClass<Grey16Source, Dst, true>,
                       IndexedClass<GreyBits(S < 30 ? S : 29), Levels::Grey, Dst, true>>;

using Composing = Rgba32Source<false, Composition::WhenTransparencyOn,
                               Composition::WhenTransparencyOn, EmptyTest::WhenTransparencyOn>;
using Copying = Rgba32Source<false, Composition::Never, Composition::Never, EmptyTest::Always>;
using AlphaFirstCopying =
    Rgba32Source<true, Composition::Never, Composition::Never, EmptyTest::Always>;

// Classes by name. P32r and PA32 put the palette colour in the order opposite
// to P32's for the same mark, R12to24 writes the top nibble of a 4-4-4 pixel
// into byte 2 unless marked, R16toG weights the bottom field of a 5-6-5 pixel
// (top field of id 6) as red, A32to32 turns A, B, G, R into R, G, B, A.
template <uint32_t S, bool Sw>
using P24 = IndexedClass<IndexBits(S), Levels::Palette, Out24<Sw>, true>;
template <uint32_t S, bool Sw>
using P16 = IndexedClass<IndexBits(S), Levels::Palette, Out565<Sw>, true>;
template <uint32_t S, bool Sw>
using P32 = IndexedClass<IndexBits(S), Levels::Palette, Out32<Sw>, true, true>;
template <uint32_t S, bool Sw>
using P32r = IndexedClass<8, Levels::Palette, Out32<!Sw>, true, true>;
template <uint32_t S, bool Sw>
using PA32 = IndexedClass<8, Levels::Palette, OutA32<!Sw>, true>;
template <uint32_t S, bool Sw>
using PG = IndexedClass<IndexBits(S), Levels::Palette, OutPaletteLuma, false>;
template <uint32_t S, bool Sw>
using G24 = GreyClass<S, Out24<false>>;
template <uint32_t S, bool Sw>
using G16 = GreyClass<S, Out565<false>>;
template <uint32_t S, bool Sw>
using G32 = GreyClass<S, Out32<false>>;
template <uint32_t S, bool Sw>
using GC = CopyClass;
template <uint32_t S, bool Sw>
using R24to24 = DirectClass<Rgb24Source, Out24<true>, true>;
template <uint32_t S, bool Sw>
using R24to16 = DirectClass<Rgb24Source, Out565<Sw>, true>;
template <uint32_t S, bool Sw>
using R24toG = DirectClass<Rgb24Source, OutLuma<S == 1 ? 0 : 2>, false>;
template <uint32_t S, bool Sw>
using R24to32 = DirectClass<Rgb24Source, Out32<Sw>, true, true>;
template <uint32_t S, bool Sw>
using R24toA32 = DirectClass<Rgb24Source, OutA32<Sw>, true>;
template <uint32_t S, bool Sw>
using R16to24 = DirectClass<Rgb565Source, Out24<Sw>, false>;
template <uint32_t S, bool Sw>
using R16to16 = DirectClass<Rgb565Source, Out565<true>, false>;
template <uint32_t S, bool Sw>
using R16toG = DirectClass<Rgb565Source, OutLuma<S == 5 ? 2 : 0>, false>;
template <uint32_t S, bool Sw>
using R15to16 = DirectClass<Rgb555Source, Out565<Sw>, false>;
template <uint32_t S, bool Sw>
using R15to24 = DirectClass<Rgb555Source, Out24<Sw>, false>;
template <uint32_t S, bool Sw>
using R12to16 = DirectClass<Rgb444Source<false>, Out565<Sw>, false>;
template <uint32_t S, bool Sw>
using R12to24 = DirectClass<Rgb444Source<true>, Out24<Sw>, false>;
template <uint32_t S, bool Sw>
using R32to16 = DirectClass<Composing, Out565<Sw>, true>;
template <uint32_t S, bool Sw>
using A32to16 =
    DirectClass<Rgba32Source<true, Composition::Always, Composition::Always, EmptyTest::Always>,
                Out565<Sw>, false>;
template <uint32_t S, bool Sw>
using R32to24 = DirectClass<Composing, Out24<Sw>, true>;
template <uint32_t S, bool Sw>
using A32to24 = DirectClass<
    Rgba32Source<true, Composition::WhenTransparencyOn, Composition::Always, EmptyTest::Always>,
    Out24<Sw>, true>;
template <uint32_t S, bool Sw>
using R32to32 = DirectClass<Copying, Out32<true>, true>;
template <uint32_t S, bool Sw>
using A32to32 = DirectClass<AlphaFirstCopying, Out32<true>, true>;

// ---- Vector paths --------------------------------------------------------------

template <class Src, class Dst>
struct VectorPath {
    static constexpr bool kAvailable = false;
};
template <bool Sw>
struct VectorPath<Rgb24Source, Out32<Sw>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb24ToRgb32(s, d, w, Sw, false);
    }
};
template <bool Sw>
struct VectorPath<Rgb24Source, OutA32<Sw>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb24ToRgb32(s, d, w, Sw, true);
    }
};
template <>
struct VectorPath<Rgb24Source, Out24<true>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb24Reverse(s, d, w);
    }
};
template <bool Sw>
struct VectorPath<Rgb24Source, Out565<Sw>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb24ToRgb565(s, d, w, Sw);
    }
};
template <bool Sw>
struct VectorPath<Rgb565Source, Out24<Sw>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb565ToRgb24(s, d, w, Sw);
    }
};
template <>
struct VectorPath<Copying, Out32<true>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb32Reverse(s, d, w, false);
    }
};
template <>
struct VectorPath<AlphaFirstCopying, Out32<true>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool) {
        return vec::Rgb32Reverse(s, d, w, true);
    }
};
// Without composition the colour bytes pass unchanged.
template <bool Sw>
struct VectorPath<Composing, Out24<Sw>> {
    static constexpr bool kAvailable = true;
    static int32_t Run(const uint8_t* s, uint8_t* d, int32_t w, bool compose) {
        return compose ? 0 : vec::Rgb32ToRgb24(s, d, w, Sw);
    }
};

// ---- Palette tables ------------------------------------------------------------

// The default palettes used while no source palette is set: 1 bit black
// (alpha 0) and white; 2 bits a ramp whose four bytes are 0, 64, 128, 192;
// 4 and 8 bits an opaque grey ramp from 0 to 255.
const uint8_t* DefaultPalette(int32_t bits);

inline RowOptions OptionsOf(const MdConvertState* st) {
    return RowOptions{st->transparencyOn != 0, st->transColor};
}

enum class TableUse { Plain, Fill };

// Fills the state's table with the destination pixel of every index. Plain
// rows take a palette entry's alpha through ConvertAlphaByte; fill rows the
// entry's own alpha byte (1 bit: 255 unless transparency is on); grey levels
// are opaque.
template <class C, TableUse U>
void BuildTable(MdConvertState* st) {
    using Src = typename C::Source;
    constexpr int kBits = Src::kBits;
    constexpr int32_t kCount = PaletteEntries(kBits);
    if constexpr (Src::kLevels == Levels::Grey) {
        for (int32_t n = 0; n < kCount; ++n) {
            const uint8_t g = GreyLevel<kBits>(uint32_t(n));
            st->table[n] = C::Dest::Pack(Colour{g, g, g, 255});
        }
    } else {
        const uint8_t* pal = st->sourcePalette ? st->sourcePalette : DefaultPalette(kBits);
        for (int32_t n = 0; n < kCount; ++n) {
            const uint8_t* e = pal + 4 * n;
            uint8_t a;
            if constexpr (U == TableUse::Plain)
                a = ConvertAlphaByte(st, e[3]);
            else if constexpr (kBits == 1)
                a = st->transparencyOn ? e[3] : uint8_t(255);
            else
                a = e[3];
            st->table[n] = C::Dest::Pack(Colour{e[2], e[1], e[0], a});
        }
    }
    st->tableBuilder = &BuildTable<C, U>;
}

template <class C, TableUse U>
inline const uint32_t* TableFor(MdConvertState* st) {
    if (st->tableBuilder != &BuildTable<C, U>) BuildTable<C, U>(st);
    return st->table;
}

// ---- Row templates -------------------------------------------------------------
// Row functions check nothing beyond the width: MdConvertLine has checked the
// pointers and the state.

template <class C, bool Vector>
void PlainRow(const uint8_t* s, uint8_t* d, int32_t w, MdConvertState* st) {
    if (w <= 0) return;
    if constexpr (C::kKind == ClassKind::Copy) {
        std::memmove(d, s, size_t(w));
    } else if constexpr (C::kKind == ClassKind::Indexed) {
        using Dst = typename C::Dest;
        const uint32_t* table = TableFor<C, TableUse::Plain>(st);
        if constexpr (Dst::kBytes == 3) {
            // Four-byte stores run one byte into the next pixel, which its own
            // store then overwrites; the last pixel is stored exactly.
            ForEachIndex<C::Source::kBits>(
                s, w - 1, [&](int32_t i, uint32_t n) { StoreLE32(d + 3 * i, table[n]); });
            Dst::Store(d, w - 1, table[IndexAt<C::Source::kBits>(s, w - 1)]);
        } else {
            ForEachIndex<C::Source::kBits>(
                s, w, [&](int32_t i, uint32_t n) { Dst::Store(d, i, table[n]); });
        }
    } else {
        using Src = typename C::Source;
        using Dst = typename C::Dest;
        const RowOptions o = OptionsOf(st);
        bool compose = false;
        if constexpr (requires { Src::kPlainComposition; })
            compose = Active(Src::kPlainComposition, o);
        int32_t i = 0;
        if constexpr (Vector && VectorPath<Src, Dst>::kAvailable)
            i = VectorPath<Src, Dst>::Run(s, d, w, compose);
        for (; i < w; ++i) Dst::Store(d, i, Dst::Pack(Src::Read(s, i, o, compose)));
    }
}

template <class C>
void FillRow(const uint8_t* s, uint8_t* d, int32_t w, MdConvertState* st) {
    if (w <= 0) return;
    using Src = typename C::Source;
    using Dst = typename C::Dest;
    if constexpr (C::kKind == ClassKind::Indexed) {
        const uint32_t* table = TableFor<C, TableUse::Fill>(st);
        // Which fill variants write the alpha byte with the colour.
        bool alpha;
        if constexpr (Src::kBits == 1)
            alpha = true;
        else if constexpr (Src::kLevels == Levels::Grey)
            alpha = false;
        else
            alpha = st->transparencyOn != 0;
        ForEachIndex<Src::kBits>(s, w, [&](int32_t i, uint32_t n) {
            if (n) Dst::StoreFill(d, i, table[n], true, alpha);
        });
    } else {
        const RowOptions o = OptionsOf(st);
        bool compose = false;
        if constexpr (requires { Src::kFillComposition; })
            compose = Active(Src::kFillComposition, o);
        for (int32_t i = 0; i < w; ++i) {
            const unsigned parts = Src::FillParts(s, i, o);
            if (parts)
                Dst::StoreFill(d, i, Dst::Pack(Src::Read(s, i, o, compose)), parts & kColourPart,
                               parts & kAlphaPart);
        }
    }
}

template <class C>
void IconRow(const uint8_t* s, const uint8_t* mask, uint8_t* d, int32_t w, MdConvertState* st) {
    if (w <= 0) return;
    using Dst = typename C::Dest;
    static_assert(Dst::kHasAlpha && Dst::kAlphaByte == 3);
    auto alphaOf = [mask](int32_t i) { return MaskBit(mask, i) ? uint8_t(0) : uint8_t(255); };
    if constexpr (C::kKind == ClassKind::Indexed) {
        const uint32_t* table = TableFor<C, TableUse::Plain>(st);
        ForEachIndex<C::Source::kBits>(s, w, [&](int32_t i, uint32_t n) {
            Dst::Store(d, i, Dst::WithAlpha(table[n], alphaOf(i)));
        });
    } else {
        using Src = typename C::Source;
        const RowOptions o = OptionsOf(st);
        for (int32_t i = 0; i < w; ++i)
            Dst::Store(d, i, Dst::WithAlpha(Dst::Pack(Src::Read(s, i, o, false)), alphaOf(i)));
    }
}

// The selector cell of a class: plain, scalar reference, fill and icon rows.
template <class C>
constexpr LineConverterEntry MakeEntry(uint32_t key, uint32_t swap, const char* name) {
    LineConverterEntry e{key,     swap,   name, &PlainRow<C, true>, &PlainRow<C, false>,
                         nullptr, nullptr};
    if constexpr (C::kFill) e.fill = &FillRow<C>;
    if constexpr (C::kIcon) e.icon = &IconRow<C>;
    return e;
}

}  // namespace lupex::imaging::lineconv
