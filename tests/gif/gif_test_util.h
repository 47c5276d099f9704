// Helpers of the GIF tests: the corpus made by the oracle tools with what
// they read from each file, memory streams, a whole-file decode through the
// GIF_Decode* interface, GIF files written block by block, and a reference
// LZW encoder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/test_util.h"
#include "gif/gif.h"

namespace lupex::test::gif {

// What giftext, gifbuild -d and Pillow read from one frame.
struct OracleFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int interlaced = 0, hasLocal = 0, localBits = 0;
    int disposal = 0, delay = 0, transparent = 0, transparentIndex = 0;
    std::vector<uint8_t> localTable;  // R, G, B per entry
    std::vector<uint8_t> pixels;      // indices, rows top to bottom
};

struct GifSample {
    std::string name;
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, background = 0, globalBits = 0, hasGlobal = 0;
    std::vector<uint8_t> globalTable;  // R, G, B per entry
    int loop = 0, loopCount = 0;       // Pillow: a looping block and its count
    int frameCount = 0;                // Pillow's n_frames
    std::vector<OracleFrame> frames;
    std::vector<uint8_t> rgb0;  // Pillow's RGB of the first frame on the screen
};

// The corpus (made once per build tree by make_gif_samples.py from a
// python3-skimage photograph); fails the test when it cannot be made.
const std::vector<GifSample>& GifSamples();
const GifSample& Sample(const std::string& name);
// The folder holding the corpus files.
std::string SampleFolder();

// A memory stream over a copy of the bytes, closed with the object.
class MemoryStream {
  public:
    explicit MemoryStream(std::vector<uint8_t> bytes);
    // A growable stream for writing.
    MemoryStream();
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    MStream* get() const { return stream_; }
    // Everything the stream holds.
    std::vector<uint8_t> Contents() const;

  private:
    std::vector<uint8_t> bytes_;
    MStream* stream_ = nullptr;
};

// One frame as GIF_Decode* delivers it at full size.
struct DecodedFrame {
    MStatus status = 0;  // of the frame information or the rows
    GifFrameInfo info = {};
    std::vector<uint8_t> palette;  // 4 bytes per entry as GIF_DecodeGetColorTab writes them
    std::vector<uint8_t> pixels;   // width x height, rows in image order
    std::vector<int> rowOrder;     // the rows in delivery order
};
// Decodes frames 0 .. until the first that fails (its status is kept).
std::vector<DecodedFrame> DecodeFrames(const std::vector<uint8_t>& gif, int maxFrames = 64);

// Writes GIF files block by block.
class GifWriter {
  public:
    GifWriter& Header(const char* signature = "GIF89a");
    // Logical screen; a global table of `table.size() / 3` entries when given.
    GifWriter& Screen(int width, int height, const std::vector<uint8_t>& table = {},
                      int background = 0);
    GifWriter& Control(int disposal, int delay, int transparentIndex = -1, int blockSize = 4);
    GifWriter& Loop(int count);
    GifWriter& Comment(const std::string& text);
    GifWriter& Application(const std::string& id, const std::vector<uint8_t>& data);
    // An image descriptor, its local table, the code size byte and the data
    // cut into sub-blocks of at most `block` bytes.
    GifWriter& Image(int left, int top, int width, int height, int minCodeSize,
                     const std::vector<uint8_t>& data, const std::vector<uint8_t>& localTable = {},
                     bool interlaced = false, int block = 255);
    GifWriter& Raw(const std::vector<uint8_t>& bytes);
    GifWriter& Trailer();
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// Packs (code, bit count) pairs least significant bit first.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes);

// Reference LZW encoder: a clear code first, a new code for every string not
// yet in the dictionary, the code size growing when the next free code
// passes the limit, a clear code when it would pass 4093; the last string and
// the end code. Returns the packed data (without sub-blocks).
std::vector<uint8_t> ReferenceLzw(const std::vector<uint8_t>& pixels, int minCodeSize);

// A greyscale-free palette of n entries: R, G, B distinct per index.
std::vector<uint8_t> TestTable(int entries);

}  // namespace lupex::test::gif
