/*
 * Gives the GIF tests their input and a way to decode it. One path builds or reuses a folder of
 * samples through a Python script and parses the .oracle text beside each GIF into expected
 * values; it runs once per process, with a file lock between processes. The other path needs no
 * files: GifWriter appends blocks to a byte vector in call order, and ReferenceLzw can supply the
 * image data through PackCodes. DecodeFrames reads such bytes through a MemoryStream and keeps
 * status, palette, pixels and row order per frame.
 */
#include "gif/gif_test_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace lupex::test::gif {
namespace {

// Two digits make one byte, so "00ff10" gives 0, 255, 16. A lone "-" stands for an empty list,
// because a blank field could not be read back with >>.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    if (hex == "-") return out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A folder name that changes with the script and the photograph, so that a
// stale corpus is never reused.
std::string CorpusKey(const std::vector<std::filesystem::path>& inputs) {
    // Only the contents are hashed, as one run of bytes, so the order of the inputs matters but
    // their paths do not. The multiplication wraps modulo 2^64.
    uint64_t h = 1469598103934665603ull;
    for (const auto& p : inputs)
        for (uint8_t b : ReadFile(p)) h = (h ^ b) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// A non-empty error means the samples must not be used; dir may be set even then.
struct Corpus {
    std::string error;
    std::filesystem::path dir;
    std::vector<GifSample> samples;
};

// Each line starts with a key that selects the fields to read, and unknown keys are skipped.
// "local" and "pixels" belong to the latest "frame" line, so they must come after one: back()
// needs a non-empty list.
GifSample ReadSample(const std::filesystem::path& dir, const std::string& name) {
    GifSample s;
    s.name = name;
    s.bytes = ReadFile(dir / (name + ".gif"));
    std::ifstream in(dir / (name + ".oracle"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string key;
        f >> key;
        if (key == "screen") {
            f >> s.width >> s.height >> s.background >> s.globalBits >> s.hasGlobal;
        } else if (key == "global") {
            std::string hex;
            f >> hex;
            s.globalTable = FromHex(hex);
        } else if (key == "loop") {
            f >> s.loop >> s.loopCount;
        } else if (key == "frames") {
            f >> s.frameCount;
        } else if (key == "frame") {
            OracleFrame o;
            // Read only to step over the number; frames are stored in the order of their lines.
            int index;
            f >> index >> o.left >> o.top >> o.width >> o.height >> o.interlaced >> o.hasLocal >>
                o.localBits >> o.disposal >> o.delay >> o.transparent >> o.transparentIndex;
            s.frames.push_back(o);
        } else if (key == "local") {
            std::string hex;
            f >> hex;
            s.frames.back().localTable = FromHex(hex);
        } else if (key == "pixels") {
            std::string hex;
            f >> hex;
            s.frames.back().pixels = FromHex(hex);
        } else if (key == "rgb0") {
            std::string hex;
            f >> hex;
            s.rgb0 = FromHex(hex);
        }
    }
    return s;
}

Corpus MakeCorpus() {
    Corpus c;
    const auto script = SourceDir() / "tests/gif/make_gif_samples.py";
    const std::filesystem::path photo = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";
    if (!std::filesystem::exists(photo)) {
        c.error = "python3-skimage's coffee.png is missing";
        return c;
    }
    const std::filesystem::path root = std::filesystem::path(LUPEX_BINARY_DIR) / "tests/gif";
    std::filesystem::create_directories(root);
    // The key is part of the name, so a changed script or photograph leads to a new folder and the
    // old one is left alone.
    c.dir = root / ("samples-" + CorpusKey({script, photo}));
    // Test processes run in parallel: the first makes the corpus aside, under
    // a lock, and renames it into place.
    const int lock = open((root / "samples.lock").c_str(), O_CREAT | O_RDWR, 0644);
    // The lock is taken before looking for samples.tsv. A process that waited here then finds the
    // finished corpus and skips the work.
    if (lock >= 0) flock(lock, LOCK_EX);
    if (!std::filesystem::exists(c.dir / "samples.tsv")) {
        // The work folder sits under the same root as the final one, so the rename stays within
        // one directory. The process id keeps it apart from other processes even when the lock
        // file could not be opened.
        const auto work = root / ("samples.tmp." + std::to_string(getpid()));
        std::filesystem::remove_all(work);
        const CommandResult r = Run(std::string(Python()) + " " + script.string() + " " +
                                    photo.string() + " " + work.string() + " 2>&1");
        if (r.status == 0) {
            std::error_code ec;
            // A failed rename does not throw; it shows up below as a corpus without samples.
            std::filesystem::rename(work, c.dir, ec);
        } else {
            c.error = "making the GIF corpus failed:\n" + r.output;
        }
        // Clears what a failed run left behind; after a successful rename there is nothing under
        // this name.
        std::filesystem::remove_all(work);
    }
    // Closing the descriptor also releases the lock. This comes before the error return so that
    // waiting processes can go on.
    if (lock >= 0) close(lock);
    if (!c.error.empty()) return c;
    std::ifstream list(c.dir / "samples.tsv");
    std::string name;
    while (std::getline(list, name))
        if (!name.empty()) c.samples.push_back(ReadSample(c.dir, name));
    if (c.samples.empty()) c.error = "no samples in " + c.dir.string();
    return c;
}

const Corpus& TheCorpus() {
    // Initialised on first use and kept for the process, error included, so a failed build is not
    // tried again by the next test.
    static const Corpus c = MakeCorpus();
    return c;
}

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. Bits above 16 are dropped.
void PutU16(std::vector<uint8_t>& v, int x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// Each piece is led by its length and a zero length ends the list: 600 bytes with block 255 give
// pieces of 255, 255 and 90. The block size must be 1 to 255, since 0 would not advance and more
// would not fit the length byte. Empty data gives just the terminator.
void PutSubBlocks(std::vector<uint8_t>& v, const std::vector<uint8_t>& data, int block) {
    for (size_t i = 0; i < data.size(); i += size_t(block)) {
        const size_t n = std::min(size_t(block), data.size() - i);
        v.push_back(uint8_t(n));
        v.insert(v.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    v.push_back(0);
}

// GIF stores n for a table of 2^(n+1) entries: 2 gives 0, 4 gives 1, 256 gives 7. Three entries
// also give 1, which announces four, and the callers do not pad, so tables should hold a power of
// two.
int TableBitsField(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits - 1;
}

}  // namespace

const std::vector<GifSample>& GifSamples() {
    const Corpus& c = TheCorpus();
    EXPECT_TRUE(c.error.empty()) << c.error;
    return c.samples;
}

const GifSample& Sample(const std::string& name) {
    for (const GifSample& s : GifSamples())
        if (s.name == name) return s;
    // A static empty sample keeps the returned reference valid after the failure is recorded, as
    // ADD_FAILURE does not stop the test.
    static const GifSample none;
    ADD_FAILURE() << "no sample " << name;
    return none;
}

std::string SampleFolder() {
    return TheCorpus().dir.string();
}

MemoryStream::MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    // Gives an empty input a non-null address, unlike the null block with which the other
    // constructor asks for a growable stream.
    static uint8_t empty;
    stream_ =
        MStreamOpenFromMemoryBlock(bytes_.empty() ? &empty : bytes_.data(), int32_t(bytes_.size()));
}

MemoryStream::MemoryStream() {
    stream_ = MStreamOpenFromMemoryBlock(nullptr, 0);
}

MemoryStream::~MemoryStream() {
    if (stream_) MStreamClose(stream_);
}

std::vector<uint8_t> MemoryStream::Contents() const {
    const int32_t size = MStreamGetSize(stream_);
    std::vector<uint8_t> out(size_t(size > 0 ? size : 0));
    // The position is saved and put back, so a look at the contents does not disturb a test that
    // is still reading or writing.
    const int32_t position = MStreamTell(stream_);
    MStreamSeek(stream_, MSTREAM_SEEK_START, 0);
    if (size > 0) MStreamRead(stream_, out.data(), size);
    MStreamSeek(stream_, MSTREAM_SEEK_START, position);
    return out;
}

// For maxFrames of 1 or more the result has at least one entry, because a failed open is returned
// as an entry too. A file with one good image normally gives two: the image, then the failing
// status that ended the loop.
std::vector<DecodedFrame> DecodeFrames(const std::vector<uint8_t>& gif, int maxFrames) {
    std::vector<DecodedFrame> out;
    MemoryStream stream(gif);
    GifDecoder* d = nullptr;
    DecodedFrame first;
    first.status = GIF_DecodeInit(stream.get(), &d);
    if (first.status != MOK) {
        out.push_back(first);
        return out;
    }
    for (int index = 0; index < maxFrames; ++index) {
        DecodedFrame f;
        f.status = GIF_DecodeGetFrameInfo(d, &f.info, index);
        if (f.status != MOK) {
            out.push_back(f);
            break;
        }
        int32_t bytes = 0;
        // The first call, without a buffer, obtains the size in bytes; the second fills a palette
        // of that size.
        GIF_DecodeGetColorTab(d, nullptr, &bytes);
        f.palette.assign(size_t(bytes), 0);
        if (GIF_DecodeGetColorTab(d, f.palette.data(), &bytes) != MOK) f.palette.clear();
        // Rows in the buffer are padded to a multiple of 4 bytes: width 3 gives pitch 4, width 5
        // gives 8.
        const int w = f.info.width, h = f.info.height, pitch = (w + 3) & ~3;
        f.pixels.assign(size_t(w) * h, 0);
        std::vector<uint8_t> buffer(size_t(pitch) * h);
        int delivered = 0;
        // One call may deliver fewer rows than the frame has, so calls repeat until h rows have
        // come. A call that succeeds with no rows ends the loop instead of spinning.
        while (delivered < h) {
            int32_t row = -1, count = 0;
            f.status = GIF_DecodeScanLines(d, buffer.data(), h, &row, &count);
            if (f.status != MOK || count <= 0) break;
            for (int i = 0; i < count; ++i) {
                if (row + i < 0 || row + i >= h) {
                    f.status = -1;
                    break;
                }
                // Drops the padding and puts the row at its place in the image, whatever the order
                // of delivery. With w = 3, i = 1 and row = 4, bytes 4 to 6 of the buffer go to
                // offset 15.
                std::memcpy(&f.pixels[size_t(row + i) * w], &buffer[size_t(i) * pitch], size_t(w));
                f.rowOrder.push_back(row + i);
            }
            delivered += count;
        }
        // The status -2 is set here, not by the decoder: the calls succeeded but their rows do not
        // add up to h.
        if (f.status == MOK && delivered != h) f.status = -2;
        out.push_back(f);
        if (f.status != MOK) break;
    }
    GIF_DecodeUninit(d);
    return out;
}

GifWriter& GifWriter::Header(const char* signature) {
    // Copies exactly six characters, so a test may pass a wrong signature but not a shorter one.
    bytes_.insert(bytes_.end(), signature, signature + 6);
    return *this;
}

GifWriter& GifWriter::Screen(int width, int height, const std::vector<uint8_t>& table,
                             int background) {
    PutU16(bytes_, width);
    PutU16(bytes_, height);
    // The top bit announces a global table and the low three bits give its size: 4 entries make
    // 0x81.
    bytes_.push_back(table.empty() ? 0 : uint8_t(0x80 | TableBitsField(table.size() / 3)));
    bytes_.push_back(uint8_t(background));
    bytes_.push_back(0);
    bytes_.insert(bytes_.end(), table.begin(), table.end());
    return *this;
}

GifWriter& GifWriter::Control(int disposal, int delay, int transparentIndex, int blockSize) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, uint8_t(blockSize)});
    // Disposal starts at bit 2 and bit 0 says that the transparent index counts: disposal 1 with
    // index 1 gives 5. A negative index clears the bit.
    bytes_.push_back(uint8_t((disposal << 2) | (transparentIndex >= 0 ? 1 : 0)));
    PutU16(bytes_, delay);
    bytes_.push_back(uint8_t(transparentIndex >= 0 ? transparentIndex : 0));
    // Four bytes carry the real fields; a larger blockSize is filled up with zeros, 251 of them
    // for 255.
    for (int i = 4; i < blockSize; ++i) bytes_.push_back(0);
    bytes_.push_back(0);
    return *this;
}

GifWriter& GifWriter::Loop(int count) {
    std::vector<uint8_t> data = {1};
    PutU16(data, count);
    return Application("NETSCAPE2.0", data);
}

GifWriter& GifWriter::Comment(const std::string& text) {
    bytes_.insert(bytes_.end(), {0x21, 0xFE});
    PutSubBlocks(bytes_, std::vector<uint8_t>(text.begin(), text.end()), 255);
    return *this;
}

GifWriter& GifWriter::Application(const std::string& id, const std::vector<uint8_t>& data) {
    bytes_.insert(bytes_.end(), {0x21, 0xFF, 11});
    // The identifier has a fixed length of 11, so id must hold at least that many characters.
    bytes_.insert(bytes_.end(), id.begin(), id.begin() + 11);
    PutSubBlocks(bytes_, data, 255);
    return *this;
}

GifWriter& GifWriter::Image(int left, int top, int width, int height, int minCodeSize,
                            const std::vector<uint8_t>& data,
                            const std::vector<uint8_t>& localTable, bool interlaced, int block) {
    bytes_.push_back(0x2C);
    PutU16(bytes_, left);
    PutU16(bytes_, top);
    PutU16(bytes_, width);
    PutU16(bytes_, height);
    // The interlace bit is only a flag here: the caller must already have put the rows in
    // interlaced order before encoding them.
    uint8_t flags = interlaced ? 0x40 : 0;
    if (!localTable.empty()) flags |= uint8_t(0x80 | TableBitsField(localTable.size() / 3));
    bytes_.push_back(flags);
    bytes_.insert(bytes_.end(), localTable.begin(), localTable.end());
    bytes_.push_back(uint8_t(minCodeSize));
    PutSubBlocks(bytes_, data, block);
    return *this;
}

GifWriter& GifWriter::Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

GifWriter& GifWriter::Trailer() {
    bytes_.push_back(0x3B);
    return *this;
}

// Example: (4,3), (1,3), (7,3), (5,3) pack to 0xCC, 0x0B. Each code must fit its bit count, or its
// upper bits would spill into the next code.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    int held = 0;
    for (const auto& [code, size] : codes) {
        bits |= uint64_t(code) << held;
        held += size;
        while (held >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            held -= 8;
        }
    }
    if (held > 0) out.push_back(uint8_t(bits));
    return out;
}

// With minCodeSize 2 the clear code is 4, the end code 5 and the first free code 6, so pixels 0,
// 0, 0 become 4, 0, 6, 5. Pixel values must lie below the clear code.
std::vector<uint8_t> ReferenceLzw(const std::vector<uint8_t>& pixels, int minCodeSize) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::map<std::pair<int, int>, int> dictionary;
    int next = clear + 2, size = minCodeSize + 1, prefix = -1;
    std::vector<std::pair<int, int>> codes = {{clear, size}};
    for (uint8_t p : pixels) {
        if (prefix < 0) {
            prefix = p;
            continue;
        }
        const auto found = dictionary.find({prefix, p});
        if (found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        codes.push_back({prefix, size});
        dictionary[{prefix, p}] = next++;
        // Growth waits until next has passed the limit: at size 3 the code 8 is the first to need
        // 4 bits, and it has just been assigned when next is 9.
        if (next > (1 << size) && size < 12) ++size;
        if (next > 4093) {
            // The clear code goes out at the old size, since the reader changes its size only
            // after seeing it.
            codes.push_back({clear, size});
            dictionary.clear();
            next = clear + 2;
            size = minCodeSize + 1;
        }
        prefix = p;
    }
    if (prefix >= 0) codes.push_back({prefix, size});
    codes.push_back({end, size});
    return PackCodes(codes);
}

std::vector<uint8_t> TestTable(int entries) {
    std::vector<uint8_t> t;
    for (int i = 0; i < entries; ++i) {
        // The factors 37 and 11 are odd, so modulo 256 each channel differs between any two of up
        // to 256 entries. Entry 1 is 37, 254, 16.
        t.push_back(uint8_t(i * 37));
        t.push_back(uint8_t(255 - i));
        t.push_back(uint8_t(i * 11 + 5));
    }
    return t;
}

}  // namespace lupex::test::gif
