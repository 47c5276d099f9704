// BMP file and information headers as stored in files (little-endian).
#pragma once

#include <bit>
#include <cstdint>

namespace lupex::imaging {

static_assert(std::endian::native == std::endian::little,
              "BMP headers are written and read as little-endian records");

struct __attribute__((packed)) BmpFileHeader {
    uint16_t signature;  // "BM"
    uint32_t fileSize;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t pixelOffset;
};
static_assert(sizeof(BmpFileHeader) == 14, "BMP file header layout");

struct __attribute__((packed)) BmpInfoHeader {
    uint32_t headerSize;  // 40
    int32_t width;
    int32_t height;  // positive: rows bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;  // 0 none, 3 bit fields
    uint32_t imageSize;
    int32_t xPixelsPerMetre;
    int32_t yPixelsPerMetre;
    uint32_t coloursUsed;
    uint32_t coloursImportant;
};
static_assert(sizeof(BmpInfoHeader) == 40, "BMP information header layout");

constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"
constexpr uint32_t kBmpBitFields = 3;

}  // namespace lupex::imaging
