// The decoder object's records: component records, per-scan records of
// progressive and multi-scan files, the operation table and the context.
#pragma once

#include <cstdint>

#include "jpeg/common/adapters.h"
#include "jpeg/common/dct.h"
#include "jpeg/common/huffman_table.h"
#include "jpeg/common/idct.h"
#include "jpeg/common/index_table.h"
#include "jpeg/decode/bit_reader.h"
#include "jpeg/jpeg.h"

struct JpgDecCompInfo {
    uint8_t* plane;  // output (samples, or coefficient blocks)
    int32_t pitch;
    int32_t width;   // ceil(H x image width / largest H)
    int32_t height;  // ceil(V x image height / largest V)
    int32_t id;
    int32_t index;  // position in the SOF segment
    int32_t h, v;
    int32_t quantId, dcId, acId;
    int32_t predictor;     // DC predictor, a 16-bit value
    int32_t lastIndex;     // zigzag index of the last non-zero coefficient just decoded
    int32_t blocksAcross;  // blocks of this component across / down the scan MCU
    int32_t blocksDown;
    int32_t firstBlock;  // index of its first block in the frame MCU
    const int32_t* dequant;
    int32_t dupRows;  // always 0 here
};

namespace lupex::jpeg {

inline constexpr int32_t kMaxFrameBlocks = 48;  // blocks of a frame MCU (4 x 4 x 3)
inline constexpr int32_t kMaxScanBlocks = 10;   // blocks of an interleaved scan MCU
inline constexpr int32_t kMaxScans = 256;       // scans a file may register

using BlockDecoderFn = int32_t (*)(JpgHufReader*, int16_t*, JpgDecCompInfo*);
using McuFn = int32_t (*)(JpgDecContext*, int32_t x, int32_t y);
using LayerFn = int32_t (*)(JpgDecContext*, JpgReadRequest*);

// Block i of a scan MCU: its component and its offset in samples inside the
// component's part of the MCU.
struct BlockPlace {
    JpgDecCompInfo* component;
    int32_t x, y;
};

// One scan of a progressive or multi-scan file: its own reader on the shared
// stream, private copies of its components, and its position.
struct Scan {
    int32_t mcuX, mcuY;
    int32_t mcusPerRow, mcuRows;
    int32_t completePerRow, completeRows;
    int32_t ns;
    int32_t blocksPerMcu;
    JpgDecCompInfo components[4];
    BlockPlace blocks[kMaxScanBlocks];
    BlockDecoderFn decodeBlock;
    JpgHufReader reader;
    Scan* next;
    int32_t firstBlock;    // first block of its first component in the frame MCU
    int64_t limit;         // MCUs it contributes (lowered where decoding failed)
    int32_t acScan;        // Ss > 0: skipped at scale 1/8
    int32_t clearsBlocks;  // multi-scan sequential and DC-first scans store, not add
};

}  // namespace lupex::jpeg

// The operation table: ReadHeader, Image, the four MCU operations of the
// output kinds, two empty slots, YCbCrLastMCU, DecBlock, the transforms of
// the four DCT scales, StreamLayer, DataLayer for request kinds 0 to 2, an
// empty slot, POutCoef, POutYCbCr, an empty slot, Stuff, IdxUpdate.
struct JpgDecOps {
    int32_t (*readHeader)(JpgDecContext*);
    int32_t (*image)(JpgDecContext*, int32_t width, int32_t lines);
    lupex::jpeg::McuFn mcu[4];  // StreamMCU, CoefMCU, YCbCrMCU, RGBMCU
    void* reserved6;
    void* reserved7;
    lupex::jpeg::McuFn ycbcrLastMcu;
    lupex::jpeg::BlockDecoderFn decodeBlock;
    lupex::jpeg::InverseDctFn idct[4];
    lupex::jpeg::LayerFn streamLayer;
    lupex::jpeg::LayerFn dataLayer[3];
    void* reserved18;
    lupex::jpeg::McuFn pOutCoef;
    lupex::jpeg::McuFn pOutYCbCr;
    void* reserved21;
    int32_t (*stuff)(uint8_t* out, int32_t step, int32_t pitch, int32_t scale);
    int32_t (*idxUpdate)(JpgDecContext*);
};

// Decoder states (the state word).
enum : int32_t {
    kStateHeader = 0,    // before the first SOS, or between scans
    kStateScanRead = 1,  // after an SOS
    kStateScanning = 2,  // while the scan is decoded
    kStateDone = 3,      // after the final EOI
    kStateAllScans = 4   // progressive or multi-scan: every scan registered
};

// Output kinds of the image loop.
enum : int32_t { kOutputNone = 0, kOutputCoefficients = 1, kOutputSamples = 2, kOutputRgb = 3 };

struct JpgDecContext {
    int32_t precision, width, height;
    int32_t nextLine;
    int32_t outputMode;
    int32_t colorType;
    int32_t outputKind;

    int32_t maxH, maxV;
    int32_t componentCount;
    int32_t blocksPerMcu;
    JpgDecCompInfo* comp[4];
    JpgDecCompInfo* compBlock;
    JpgHufReader* reader;

    lupex::jpeg::IndexDescriptor* index;
    lupex::jpeg::IndexDescriptor* finerIndex;

    // Geometry of the frame and of the current scan.
    int32_t scanMcuBlocksDown, scanMcuHeight;
    int32_t mcusPerRow, mcuRows;
    int32_t mcuX, mcuY;
    int32_t scanMcusPerRow, scanMcuRows;
    int32_t completePerRow, completeRows;

    int16_t* work;      // one coefficient block
    uint8_t* edgeTile;  // 8 x 8 samples, pitch 8
    int32_t* dequant[4];

    int32_t state;
    int32_t scanNs;
    int32_t scanBlocks;
    JpgDecCompInfo* scanComp[4];
    lupex::jpeg::BlockPlace blocks[lupex::jpeg::kMaxFrameBlocks];

    // Parser state.
    int32_t soiSeen, sofSeen, dqtSeen, dhtSeen, sosSeen;
    int32_t quantDefined;  // bit t: a DQT delivered table t
    int32_t frameCode;     // C0, C1 or C2
    int32_t tableLimit;    // Huffman table ids below it are allowed: 2 for SOF0, else 4
    int32_t scanKind;
    int32_t rgb;
    int32_t restartInterval;  // the last DRI's; an SOS hands it to its scan
    // Set once a further stream is read: its SOF must repeat the frame and
    // its SOS cover every component, or the frame in place would not fit.
    int32_t frameFixed;

    JpgQuantTable* quant;               // four tables
    JpgHufTable* dcRaw;                 // four DC definitions
    JpgHufTable* acRaw;                 // four AC definitions
    lupex::jpeg::HuffmanTable* tables;  // every table built, for release
    // Tables as the DHT segments define them; an SOS hands them to its scan.
    const lupex::jpeg::HuffmanTable* dcDefined[4];
    const lupex::jpeg::HuffmanTable* acDefined[4];
    int32_t tableGeneration;  // SOS segments read: a table an SOS took is never rebuilt
    int32_t scanCount;
    lupex::jpeg::Scan* scans;
    lupex::jpeg::Scan* currentScan;
    int16_t* rowBuffer;      // progressive: one frame MCU row of coefficients
    int32_t rowBufferScale;  // the scale its coefficients were decoded at

    // The rest of an MCU row that a band ended inside: decoded whole into
    // these planes, its remaining lines delivered by the next band.
    uint8_t* restBlock;
    int64_t restCapacity;
    uint8_t* restPlane[3];
    int32_t restPitch[3];
    int32_t restRow;  // MCU row held, -1 for none
    // Progressive: rows decoded at 1/8 left the AC scans behind the frame rows.
    int32_t acScansBehind;

    int32_t scale;  // 0..3
    lupex::jpeg::FullIdct8Fn fullIdct;
    int32_t readSize;
    int32_t indexInterval;

    JpgProgress progress;
    lupex::jpeg::Allocator allocator;
    JpgStreamCallback streamCallback;
    void* stream;

    JpgDecOps ops;
};

namespace lupex::jpeg {

// Progressive and multi-scan files: every scan registered at creation.
inline bool AllScans(const JpgDecContext* d) {
    return d->scanKind == JPG_SCAN_PROGRESSIVE || d->scanKind == JPG_SCAN_MULTI;
}

// The reader of the scan being decoded.
inline JpgHufReader* ScanReader(JpgDecContext* d) {
    return d->currentScan ? &d->currentScan->reader : d->reader;
}

// Marker parsing (marker_parser.cpp).
int32_t ReadHeader(JpgDecContext* d);
// Recomputes component sizes and the frame MCU grid from width and height.
void ComputeFrameGeometry(JpgDecContext* d);
// Sets up the frame-MCU block table used by progressive and multi-scan output.
void FillFrameBlockTable(JpgDecContext* d);

// Scans of progressive and multi-scan files (progressive.cpp).
int32_t RegisterScan(JpgDecContext* d);
void ReleaseScans(JpgDecContext* d);
int32_t RewindScans(JpgDecContext* d);
// Brings every scan to frame MCU row `row`: from the top when the row lies
// behind, or when AC scans left behind at 1/8 are needed at another scale.
int32_t CatchUpScans(JpgDecContext* d, int32_t row);
int32_t DecodeFrameRow(JpgDecContext* d);

// Tables (decoder.cpp).
void RebuildDequantTable(JpgDecContext* d, int32_t id);

// The RGB writer of output kind 3: decodes nothing, writes nothing.
int32_t RgbMcu(JpgDecContext* d, int32_t x, int32_t y);

// Restart state of the current scan reader recomputed for linear MCU m.
void SetRestartStateForMcu(JpgHufReader* r, int64_t m);

}  // namespace lupex::jpeg
