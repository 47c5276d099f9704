// Pixel readers and writers of the line converters: each source layout
// decodes one pixel into a colour in its own channel order, each destination
// layout packs such a colour into its bytes. A row-function class pairs one of
// each (line_conv_classes.h).
#pragma once

#include <cstdint>
#include <cstring>

namespace lupex::imaging::lineconv {

// A colour in the channel order of its source class (c0 is the first byte of
// a 24-bit pixel, the top field of a 16-bit pixel, red of a palette entry),
// with an alpha byte.
struct Colour {
    uint8_t c0, c1, c2, a;
};

// What a row function reads of the state, taken once per row.
struct RowOptions {
    bool transparencyOn;
    uint8_t transColor;
};

inline uint16_t LoadLE16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline void StoreLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLE24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}  // x86 is little-endian

// A colour byte blended over white by an alpha byte that means opacity: the
// low byte of ((a * (c - 255)) >> 8) - 1 with an arithmetic shift; exact for
// a = 255 and white for a = 0. Shared by composition and palette preparation.
inline uint8_t BlendOverWhite(uint8_t c, uint8_t a) {
    return uint8_t(((int32_t(a) * (int32_t(c) - 255)) >> 8) - 1);
}

// Composition of a 32-bit source pixel with its alpha byte `a`. A trans-colour
// byte of 0xFF reads alpha as opacity, any other value as transparency.
inline Colour Compose(Colour c, uint8_t a, uint8_t transColor) {
    const bool opacity = transColor == 0xFF;
    const uint8_t keep = opacity ? 255 : 0;
    if (a == keep) return c;
    if (a == uint8_t(~keep)) return Colour{255, 255, 255, c.a};
    if (opacity)
        return Colour{BlendOverWhite(c.c0, a), BlendOverWhite(c.c1, a), BlendOverWhite(c.c2, a),
                      c.a};
    auto lift = [a](uint8_t v) { return uint8_t(v + (((255 - v) * a) >> 8)); };
    return Colour{lift(c.c0), lift(c.c1), lift(c.c2), c.a};
}

// ---- Destination layouts ---------------------------------------------------
// Pack(colour) gives the pixel's bytes little-endian in a word; Store writes
// kBytes of them. StoreFill writes the colour bytes and the alpha byte
// separately (fill variants keep the destination's alpha in some cases).

// 24 bits: (c0, c1, c2), or (c2, c1, c0) when swapped.
template <bool Swap>
struct Out24 {
    static constexpr int kBytes = 3;
    static constexpr bool kHasAlpha = false;
    static uint32_t Pack(Colour c) {
        return Swap ? uint32_t(c.c2) | uint32_t(c.c1) << 8 | uint32_t(c.c0) << 16
                    : uint32_t(c.c0) | uint32_t(c.c1) << 8 | uint32_t(c.c2) << 16;
    }
    static void Store(uint8_t* d, int32_t i, uint32_t v) { StoreLE24(d + 3 * i, v); }
    static void StoreFill(uint8_t* d, int32_t i, uint32_t v, bool, bool) { Store(d, i, v); }
};

// 5-6-5 of X = c0, Y = c1, Z = c2 (X = c2, Z = c0 when swapped):
// (X >> 3) << 11 | (Y >> 2) << 5 | Z >> 3.
template <bool Swap>
struct Out565 {
    static constexpr int kBytes = 2;
    static constexpr bool kHasAlpha = false;
    static uint32_t Pack(Colour c) {
        const uint32_t x = Swap ? c.c2 : c.c0;
        const uint32_t z = Swap ? c.c0 : c.c2;
        return (x >> 3) << 11 | uint32_t(c.c1 >> 2) << 5 | z >> 3;
    }
    static void Store(uint8_t* d, int32_t i, uint32_t v) { StoreLE16(d + 2 * i, v); }
    static void StoreFill(uint8_t* d, int32_t i, uint32_t v, bool, bool) { Store(d, i, v); }
};

// 32 bits, colour then alpha: (c0, c1, c2, a), or (c2, c1, c0, a) when swapped.
template <bool Swap>
struct Out32 {
    static constexpr int kBytes = 4;
    static constexpr bool kHasAlpha = true;
    static constexpr int kAlphaByte = 3;
    static uint32_t Pack(Colour c) { return Out24<Swap>::Pack(c) | uint32_t(c.a) << 24; }
    static uint32_t WithAlpha(uint32_t v, uint8_t a) {
        return (v & 0x00FFFFFFu) | uint32_t(a) << 24;
    }
    static void Store(uint8_t* d, int32_t i, uint32_t v) { StoreLE32(d + 4 * i, v); }
    static void StoreFill(uint8_t* d, int32_t i, uint32_t v, bool colour, bool alpha) {
        if (colour) StoreLE24(d + 4 * i, v);
        if (alpha) d[4 * i + 3] = uint8_t(v >> 24);
    }
};

// 32 bits, alpha then colour: (a, c0, c1, c2), or (a, c2, c1, c0) when swapped.
template <bool Swap>
struct OutA32 {
    static constexpr int kBytes = 4;
    static constexpr bool kHasAlpha = true;
    static constexpr int kAlphaByte = 0;
    static uint32_t Pack(Colour c) { return uint32_t(c.a) | Out24<Swap>::Pack(c) << 8; }
    static void Store(uint8_t* d, int32_t i, uint32_t v) { StoreLE32(d + 4 * i, v); }
    static void StoreFill(uint8_t* d, int32_t i, uint32_t v, bool colour, bool alpha) {
        if (colour) StoreLE24(d + 4 * i + 1, v >> 8);
        if (alpha) d[4 * i] = uint8_t(v);
    }
};

// 8-bit grey from RGB: (76 R + 150 G + 30 B) >> 8, red taken from c0 or c2.
template <int RedAt>
struct OutLuma {
    static_assert(RedAt == 0 || RedAt == 2);
    static constexpr int kBytes = 1;
    static constexpr bool kHasAlpha = false;
    static uint32_t Pack(Colour c) {
        const uint32_t r = RedAt == 0 ? c.c0 : c.c2;
        const uint32_t b = RedAt == 0 ? c.c2 : c.c0;
        return (76 * r + 150 * uint32_t(c.c1) + 30 * b) >> 8;
    }
    static void Store(uint8_t* d, int32_t i, uint32_t v) { d[i] = uint8_t(v); }
    static void StoreFill(uint8_t* d, int32_t i, uint32_t v, bool, bool) { Store(d, i, v); }
};

// 8-bit grey of a palette colour (c0 red, c2 blue): the weights sum to 255,
// so the quotient stays within a byte.
struct OutPaletteLuma {
    static constexpr int kBytes = 1;
    static constexpr bool kHasAlpha = false;
    static uint32_t Pack(Colour c) {
        return (150 * uint32_t(c.c1) + 76 * uint32_t(c.c0) + 29 * uint32_t(c.c2)) / 255;
    }
    static void Store(uint8_t* d, int32_t i, uint32_t v) { d[i] = uint8_t(v); }
    static void StoreFill(uint8_t* d, int32_t i, uint32_t v, bool, bool) { Store(d, i, v); }
};

// ---- Source layouts ----------------------------------------------------------
// Direct sources decode a pixel with Read; FillParts tells a fill variant
// which parts of the pixel to write (kColourPart, kAlphaPart), 0 for an empty
// pixel. Indexed and sub-byte grey sources go through the state's table.

constexpr unsigned kColourPart = 1;
constexpr unsigned kAlphaPart = 2;

// When a 32-bit source is composed with its alpha.
enum class Composition { Never, WhenTransparencyOn, Always };
// When a fill variant tests a 32-bit source pixel for emptiness.
enum class EmptyTest { WhenTransparencyOn, Always };

inline bool Active(Composition c, const RowOptions& o) {
    return c == Composition::Always || (c == Composition::WhenTransparencyOn && o.transparencyOn);
}

// 24 bits (s0, s1, s2); empty when all three bytes are 0; alpha 255.
struct Rgb24Source {
    static constexpr int kBytes = 3;
    static Colour Read(const uint8_t* s, int32_t i, const RowOptions&, bool) {
        const uint8_t* p = s + 3 * i;
        return Colour{p[0], p[1], p[2], 255};
    }
    static unsigned FillParts(const uint8_t* s, int32_t i, const RowOptions&) {
        const uint8_t* p = s + 3 * i;
        return (p[0] | p[1] | p[2]) ? kColourPart | kAlphaPart : 0;
    }
};

// 5-6-5 words: (top << 3, middle << 2, bottom << 3).
struct Rgb565Source {
    static constexpr int kBytes = 2;
    static Colour Read(const uint8_t* s, int32_t i, const RowOptions&, bool) {
        const uint32_t v = LoadLE16(s + 2 * i);
        return Colour{uint8_t((v >> 11) << 3), uint8_t(((v >> 5) & 0x3F) << 2),
                      uint8_t((v & 0x1F) << 3), 255};
    }
};

// 5-5-5 words in bits 14-0: (top << 3, middle << 3, bottom << 3).
struct Rgb555Source {
    static constexpr int kBytes = 2;
    static Colour Read(const uint8_t* s, int32_t i, const RowOptions&, bool) {
        const uint32_t v = LoadLE16(s + 2 * i);
        return Colour{uint8_t((v & 0x7C00) >> 7), uint8_t((v & 0x3E0) >> 2),
                      uint8_t((v & 0x1F) << 3), 255};
    }
};

// 4-4-4 words in bits 11-0: (top << 4, middle << 4, bottom << 4), or the
// reverse order.
template <bool Reversed>
struct Rgb444Source {
    static constexpr int kBytes = 2;
    static Colour Read(const uint8_t* s, int32_t i, const RowOptions&, bool) {
        const uint32_t v = LoadLE16(s + 2 * i);
        const uint8_t top = uint8_t((v & 0xF00) >> 4), mid = uint8_t(v & 0xF0),
                      bottom = uint8_t((v & 0xF) << 4);
        return Reversed ? Colour{bottom, mid, top, 255} : Colour{top, mid, bottom, 255};
    }
};

// 16-bit grey: a grey byte, then an alpha byte that counts when transparency
// is on. A fill variant writes the colour for a non-zero grey byte and, with
// transparency on, the alpha byte whenever either byte is non-zero.
struct Grey16Source {
    static constexpr int kBytes = 2;
    static Colour Read(const uint8_t* s, int32_t i, const RowOptions& o, bool) {
        const uint8_t g = s[2 * i];
        return Colour{g, g, g, o.transparencyOn ? s[2 * i + 1] : uint8_t(255)};
    }
    static unsigned FillParts(const uint8_t* s, int32_t i, const RowOptions& o) {
        const uint8_t g = s[2 * i], a = s[2 * i + 1];
        if (!o.transparencyOn) return g ? kColourPart | kAlphaPart : 0;
        return (g ? kColourPart : 0) | ((g | a) ? kAlphaPart : 0);
    }
};

// 32 bits with alpha: colour (s0, s1, s2) and alpha s3, or alpha s0 and colour
// (s1, s2, s3) when AlphaFirst. The empty test looks at bytes s0, s1, s2 in
// both layouts.
template <bool AlphaFirst, Composition Plain, Composition Fill, EmptyTest Test>
struct Rgba32Source {
    static constexpr int kBytes = 4;
    static constexpr Composition kPlainComposition = Plain;
    static constexpr Composition kFillComposition = Fill;
    static Colour Read(const uint8_t* s, int32_t i, const RowOptions& o, bool compose) {
        const uint8_t* p = s + 4 * i;
        const Colour c =
            AlphaFirst ? Colour{p[1], p[2], p[3], p[0]} : Colour{p[0], p[1], p[2], p[3]};
        return compose ? lineconv::Compose(c, c.a, o.transColor) : c;
    }
    static unsigned FillParts(const uint8_t* s, int32_t i, const RowOptions& o) {
        const uint8_t* p = s + 4 * i;
        const bool tested = Test == EmptyTest::Always || o.transparencyOn;
        return (tested && (p[0] | p[1] | p[2]) == 0) ? 0 : kColourPart | kAlphaPart;
    }
};

// Indexed and grey rows of 1, 2, 4 or 8 bits: levels come from the source
// palette (or its default) or from the grey expansion.
enum class Levels { Palette, Grey };

template <int Bits, Levels L>
struct IndexSource {
    static_assert(Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8);
    static constexpr int kBits = Bits;
    static constexpr Levels kLevels = L;
};

// Calls f(i, index) for the `width` pixels of a packed row, most significant
// bits first; a final partial byte holds its pixels in its top bits.
template <int Bits, class F>
inline void ForEachIndex(const uint8_t* s, int32_t width, F&& f) {
    if constexpr (Bits == 8) {
        for (int32_t i = 0; i < width; ++i) f(i, uint32_t(s[i]));
    } else {
        constexpr int kPerByte = 8 / Bits;
        constexpr uint32_t kMask = (1u << Bits) - 1;
        const int32_t whole = width / kPerByte;
        int32_t i = 0;
        for (int32_t b = 0; b < whole; ++b) {
            const uint32_t v = s[b];
            for (int k = 1; k <= kPerByte; ++k) f(i++, (v >> (8 - Bits * k)) & kMask);
        }
        const uint32_t v = width > i ? s[whole] : 0;
        for (int k = 1; i < width; ++k) f(i++, (v >> (8 - Bits * k)) & kMask);
    }
}

// Index of pixel i of a packed row.
template <int Bits>
inline uint32_t IndexAt(const uint8_t* s, int32_t i) {
    if constexpr (Bits == 8) {
        return s[i];
    } else {
        constexpr int kPerByte = 8 / Bits;
        return (uint32_t(s[i / kPerByte]) >> (8 - Bits * (i % kPerByte + 1))) & ((1u << Bits) - 1);
    }
}

// Grey expansion of a sample: 1 bit 0 or 255; 2 bits 0, 85, 170, 255; 4 bits
// n << 4; 8 bits the sample.
template <int Bits>
constexpr uint8_t GreyLevel(uint32_t n) {
    if constexpr (Bits == 1)
        return n ? 255 : 0;
    else if constexpr (Bits == 2)
        return uint8_t(n * 85);
    else if constexpr (Bits == 4)
        return uint8_t(n << 4);
    else
        return uint8_t(n);
}

// Mask bit of pixel p of an icon mask row.
inline bool MaskBit(const uint8_t* mask, int32_t p) {
    return (mask[p >> 3] >> (7 - (p & 7))) & 1;
}

}  // namespace lupex::imaging::lineconv
