// The encoder object's records: the bit writer, the component records, the
// operation table and the context, with the helpers its files share.
#pragma once

#include <cstdint>

#include "jpeg/common/adapters.h"
#include "jpeg/common/dct.h"
#include "jpeg/common/idct.h"
#include "jpeg/common/index_table.h"
#include "jpeg/encoder.h"

// A Huffman code as the writer emits it; length 0: the symbol has no code.
struct JpgHufCode {
    uint16_t length;
    uint16_t code;
};

namespace lupex::jpeg {

inline constexpr int32_t kEncMaxBlocks = 12;        // 2 x 2 luma and 2 x 2 chroma from a decoder
inline constexpr int32_t kEncMaxDimension = 65535;  // the SOF size fields are 16-bit
inline constexpr int32_t kDefaultWriteSize = 4096;
// Bytes the writer may run past its nominal size before the flush after a
// block: one block codes at most 27 + 63 x 26 + 3 x 16 + 16 bits (434 bytes
// once every byte is stuffed), a restart marker adds 3, the accumulator 8.
inline constexpr int32_t kWriterSlack = 1024;
// DC code tables hold 16 entries so that every 4-bit category indexes them;
// categories above 11 have no code.
inline constexpr int32_t kDcCodes = 16;
// Emit table entry of a symbol of category n with code c of length l:
// (c << n) << 5 | (l + n), 0 when the symbol has no code. l + n is at most
// 16 + 11, and (c << n) below 2^27.
inline constexpr int32_t kEmitLengthBits = 5;
inline constexpr uint32_t kEmitLengthMask = 31;

}  // namespace lupex::jpeg

// The bit writer. Bits gather in a 64-bit accumulator (most significant
// first) and leave it in whole words, stuffed, into the buffer; the buffer
// goes to the stream when it is full after a block, and at the end.
struct JpgHufWriter {
    void* stream;
    JpgStreamCallback callback;
    uint8_t* buffer;       // size + kWriterSlack bytes
    int32_t size;          // nominal size: a flush is due once it is reached
    int64_t streamOffset;  // bytes already handed to the stream
    int64_t streamBase;    // the stream's position when it was bound (offset 0 of the JPEG)
    uint8_t* out;          // next free byte of the buffer
    uint64_t acc;          // pending bits in the low 64 - freeBits bits
    int32_t freeBits;      // 64 - bits pending
    int32_t status;        // first write failure (sticky), 0 while none

    JpgHufCode dc[4][lupex::jpeg::kDcCodes];
    JpgHufCode ac[4][256];
    uint32_t dcEmit[4][lupex::jpeg::kDcCodes];  // the same codes as the coder emits them
    uint32_t acEmit[4][256];
    int32_t ss, se;           // spectral selection: 0 and 63
    int32_t restartNumber;    // next RSTn, 0..7
    int32_t restartInterval;  // MCUs, 0 off
    int32_t restartCountdown;
};

struct JpgEncCompInfo {
    const uint8_t* base;  // first sample of the current input (or coefficient buffer)
    int32_t pitch;        // bytes per line (16-bit units for coefficient input)
    int32_t step;         // bytes from a sample to its right neighbour
    int32_t width;        // samples of the current call: ceil(width x h / hmax)
    int32_t lines;        // lines of the current call: ceil(lines x v / vmax)
    int32_t id, index;    // SOF id 1..3, position 0..2
    int32_t h, v;
    int32_t quantId, dcId, acId;
    const uint16_t* forward;  // forward table of its quantisation table
    int16_t predictor;        // DC of the last block coded
    int32_t lastNonZero;      // zigzag index of the last non-zero AC of that block

    // Reconstruction of the thumbnail.
    uint8_t* thumbPlane;
    int32_t thumbPitch;
    int32_t thumbLinesDone;
    int32_t thumbShift;  // 1: chroma lines written twice (4:2:2 input coded as 4:2:0)
    uint8_t* thumbTarget;
    const int32_t* dequant;
};

namespace lupex::jpeg {

using EncMcuFn = int32_t (*)(JpgEncContext*, int32_t column, int32_t row);
using EncLayerFn = int32_t (*)(JpgEncContext*, JpgWriteRequest*);
using EncBlockFn = int32_t (*)(JpgHufWriter*, const int16_t*, JpgEncCompInfo*);
using ForwardDctFn = void (*)(int16_t coef[64], const uint8_t* samples, int32_t pixelStep,
                              int32_t rowStep, const uint16_t quant[128]);
struct ForwardBlock;
using ForwardPairFn = void (*)(const ForwardBlock& a, const ForwardBlock& b);

// Layout classes: how the MCU fetcher takes its input.
enum : int32_t {
    kLayoutSource = 0,        // coefficients decoded from a source decoder
    kLayoutCoefficients = 1,  // the caller's quantised blocks
    kLayoutYuv = 2,           // YUV samples
    kLayoutRgb = 3,           // RGB samples converted into the MCU buffer
    kLayoutClasses = 6
};

// Work area: the blocks of the MCU being coded, an 8 x 8 edge tile, the
// derived tables of quantisation tables 0..3 and the thumbnail transform's
// workspace.
struct EncWork {
    alignas(16) int16_t block[64];
    alignas(16) int16_t mcu[kEncMaxBlocks][64];
    alignas(16) uint8_t tile[64];
    alignas(16) uint16_t forward[4][128];
    alignas(16) int32_t dequant[4][64];
    alignas(16) int32_t idctWork[64];
};

}  // namespace lupex::jpeg

// Slots: WriteHeader, Image, the MCU fetchers by layout class (StreamMCU,
// CoefMCU, YCbCrMCU, RGBMCU, two empty), YCbCrLastMCU, FDCTQ, EncBlock,
// RGB2YCbCr, the thumbnail transforms of scales 0..3, StreamLayer, the
// DataLayer of request kinds 1 to 3, IdxUpdate.
struct JpgEncOps {
    int32_t (*writeHeader)(JpgEncContext*);
    int32_t (*image)(JpgEncContext*, int32_t width, int32_t lines);
    lupex::jpeg::EncMcuFn fetch[lupex::jpeg::kLayoutClasses];
    lupex::jpeg::EncMcuFn ycbcrLastMcu;
    lupex::jpeg::ForwardDctFn fdctq;
    lupex::jpeg::ForwardPairFn fdctPair;  // two blocks at once, or NULL
    lupex::jpeg::EncBlockFn encBlock;
    lupex::jpeg::EncMcuFn rgb2ycbcr;
    lupex::jpeg::InverseDctFn dqidct[4];
    lupex::jpeg::EncLayerFn streamLayer;
    lupex::jpeg::EncLayerFn dataLayer[3];
    int32_t (*idxUpdate)(JpgEncContext*);
};

struct JpgEncContext {
    int32_t width, height;
    int32_t colorType, samplingMode, layoutClass;
    int32_t hmax, vmax;
    int32_t componentCount, blocksPerMcu;

    JpgEncCompInfo* comp[3];                        // absent components NULL
    JpgEncCompInfo* compBlock;                      // the three records, one allocation
    int32_t blockComp[lupex::jpeg::kEncMaxBlocks];  // component of each block of the MCU
    int32_t blockX[lupex::jpeg::kEncMaxBlocks];     // offset in its component's MCU area
    int32_t blockY[lupex::jpeg::kEncMaxBlocks];

    JpgHufWriter* writer;
    lupex::jpeg::IndexDescriptor* index;

    // MCU position (absolute) and the MCU grid.
    int32_t mcuX, mcuY;
    int32_t fullMcusPerRow, fullMcuRows;
    int32_t mcusPerRow, mcuRows;
    int32_t callLines;  // lines of the current Scanlines call or request

    lupex::jpeg::EncWork* work;
    uint8_t* mcuBuffer;          // layout class 3: kEncMaxBlocks x 64 samples
    const uint8_t* sampleSteps;  // luma, Cb, Cr steps of the colour type

    JpgEncOps ops;

    // Thumbnail: scale -1 off, 0..3 for 1/1 .. 1/8.
    int32_t thumbScale;
    int32_t thumbBound;     // planes set by property 0x2006
    const uint8_t* rgb[3];  // R, G, B of the current call
    int32_t rgbPitch;

    int32_t quality;  // 1..100 as set; 0 when the tables came from a decoder
    int32_t headerWritten;
    int32_t frameWritten;  // SOF and SOS written to the current stream
    int32_t trailerWritten;
    int32_t trailerStatus;
    int32_t heightPending;
    int64_t sofSizeOffset;  // stream offset of the SOF height field, -1 none

    JpgQuantTable* quant;   // ids 0..3
    JpgHufTable* dcTables;  // ids 0..3
    JpgHufTable* acTables;  // ids 0..3

    JpgDecContext* sourceDecoder;
    JpgEncContext* sourceEncoder;
    int32_t headerAtCreate;
    int32_t fdctMode;  // 0 truncating, 1 rounding
    int32_t app0;
    int32_t jfifMajor, jfifMinor, densityUnits, xDensity, yDensity;
    uint8_t* userHeader;  // a copy of the caller's bytes
    int32_t userHeaderLength;
    JpgProgress progress;

    lupex::jpeg::Allocator allocator;
    JpgStreamCallback streamCallback;
    void* stream;

    // Strip joining.
    int32_t attacher;
    uint8_t* trailer;   // own trailer: head and first-MCU blocks (S bytes)
    uint8_t* appended;  // trailer of the strip being appended
};

namespace lupex::jpeg {

// ---- encoder.cpp -----------------------------------------------------------

// ojlJpgEncoderCreateFromDecoder with the encoder colour type given (the
// lossless editor's inputs), or taken from the decoder's when negative.
int32_t CreateEncoderFromDecoder(JpgEncContext** out, JpgDecContext* decoder, void* stream,
                                 int32_t huffmanMode, int32_t colorType);

// Component structure of the sampling mode (table ids kept when keepTables),
// block offsets, component sizes and the MCU grid; 0x8001 for a mode above 4.
int32_t SetComponentStructure(JpgEncContext* e, bool keepTables);
// Planar YUV input of another sampling: the colour type follows the mode,
// so that the planes bound are those of the new layout (table ids kept). For
// the planar types 1 to 4 and modes 0 to 3 before the header is written, else
// 0x8001.
int32_t SetPlanarSampling(JpgEncContext* e, int32_t mode);
// Component widths, block offsets and MCU counts from width and height.
void ComputeGeometry(JpgEncContext* e);
// Lines per MCU row.
inline int32_t McuHeight(const JpgEncContext* e) {
    return 8 * e->vmax;
}
inline int32_t McuWidth(const JpgEncContext* e) {
    return 8 * e->hmax;
}
inline bool ValidDimension(int64_t v) {
    return v >= 1 && v <= kEncMaxDimension;
}

// Binds plane pointers and pitches to the components by colour type
// (Scanlines and WriteMCUs kind 2; thumbnail planes when `thumbnail`);
// 0x8001 for a NULL plane the type needs, 0x8008 for a type without binding.
int32_t BindPlanes(JpgEncContext* e, uint8_t* const planes[3], const int32_t pitches[3],
                   int64_t line, bool thumbnail);

// ---- enc_entropy.cpp --------------------------------------------------------

// JpgEncBlock without the argument checks in its scalar, SSE4.2 and AVX2
// forms (the same bytes); the form of the library's level.
int32_t EncodeBlockScalar(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c);
int32_t EncodeBlockSse42(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c);
int32_t EncodeBlockAvx2(JpgHufWriter* w, const int16_t* block, JpgEncCompInfo* c);
EncBlockFn SelectEncodeBlock();

// ---- enc_mcu.cpp ------------------------------------------------------------

// The restart step at the start of every MCU.
int32_t RestartStep(JpgEncContext* e);
// Advances the MCU position by one; true when a new MCU row began.
bool AdvanceMcu(JpgEncContext* e);
// Codes the blocks of one MCU of the component areas bound (interior:
// straight from the input; otherwise with edge replication).
int32_t EncodeSampleMcu(JpgEncContext* e, int32_t column, int32_t row, bool interior);
// Coding, first-MCU record and thumbnail of a transformed block.
int32_t FinishBlock(JpgEncContext* e, JpgEncCompInfo* c, int16_t* block, int32_t x, int32_t y);
// The forward transforms of the library's level for the FDCT mode (the pair
// form NULL below AVX2).
ForwardDctFn SelectForwardDct(int32_t fdctMode);
ForwardPairFn SelectForwardDctPair(int32_t fdctMode);
// Codes the work block as block blockIndex of the MCU (no transform).
int32_t CodeTranscodedBlock(JpgEncContext* e, int32_t blockIndex);

// ---- enc_source.cpp ---------------------------------------------------------

// What the encoder takes over from a source decoder.
struct DecoderSource {
    int32_t width, height;
    int32_t colorType;  // decoder colour type 0..5
    int32_t readBufferSize;
    int32_t restartInterval;
    int32_t blocksPerMcu;
    int32_t componentCount;
    int32_t quantId[3], dcId[3], acId[3];
    const JpgQuantTable* quant;  // 4
    const JpgHufTable* dc;       // 4
    const JpgHufTable* ac;       // 4
    JpgAllocFn alloc;
    JpgFreeFn free;
    void* allocUser;
};
// 0x8008 for a frame of other than 1 or 3 components.
int32_t DescribeDecoder(JpgDecContext* d, DecoderSource* out);
int32_t SourceBlocksPerMcu(const JpgDecContext* d);
// Transcodes one MCU: the decoder's restart step, then every block decoded
// into `block` (cleared first) and coded (CodeTranscodedBlock). 0x8008 for
// progressive and multi-scan sources.
int32_t DecodeSourceMcu(JpgDecContext* d, int16_t* block, JpgEncContext* e);
// The decoder's index step and MCU advance (StreamLayer).
int32_t SourceIndexStep(JpgDecContext* d);
void SourceAdvance(JpgDecContext* d);
void SetSourceSpectralEnd(JpgDecContext* d, int32_t se);

// ---- enc_index.cpp ----------------------------------------------------------

void ReleaseIndex(JpgEncContext* e);

}  // namespace lupex::jpeg
