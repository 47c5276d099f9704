// Questions answered straight from the stream, without a decoder: the
// screen size, the loop information and the number of images.
#include <cstring>

#include "gif/reader.h"

namespace lupex::gif {
namespace {

bool ReadExact(MStream* s, void* dst, int32_t n) {
    // A partial read counts as failure; the bytes it consumed are not given back.
    return MStreamRead(s, dst, n) == n;
}

bool ReadByte(MStream* s, uint8_t* b) {
    return ReadExact(s, b, 1);
}

bool SkipForward(MStream* s, int32_t n) {
    // Zero is a success without a seek, so an absent colour table costs nothing.
    return n <= 0 || MStreamSeek(s, MSTREAM_SEEK_CURRENT, n) == 0;
}

// Reads a little-endian u16; 1 on success.
int32_t DGifReadWord(MStream* s, uint16_t* word) {
    uint8_t b[2];
    if (!ReadExact(s, b, 2)) return 0;
    *word = GifReadU16LE(b);
    return 1;
}

// Bytes of a colour table announced by a flags byte.
int32_t TableBytes(uint8_t flags) {
    // Without the top bit no table follows, and the size bits are ignored.
    return (flags & 0x80) ? 3 * TableEntries(flags) : 0;
}

// Data sub-blocks up to the terminator: a short read gives `shortRead`, a
// failed seek `seekFailure`.
MStatus SkipStreamSubBlocks(MStream* s, MStatus shortRead, MStatus seekFailure) {
    // Each block is a size byte and that many data bytes. For 3 a b c 2 d e 0 the loop skips 3,
    // then 2, and stops just past the zero.
    for (;;) {
        uint8_t size;
        if (!ReadByte(s, &size)) return shortRead;
        if (size == 0) return MOK;
        if (!SkipForward(s, size)) return seekFailure;
    }
}

MStatus DGifOpenFileHandle(MStream* s) {
    uint8_t signature[6];
    if (!ReadExact(s, signature, 6)) return MERR_SHORT_READ;
    // Only the three letters are compared; the version bytes are read but not judged.
    if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F') return MERR_BAD_STATE;
    return MOK;
}

MStatus DGifGetScreenDesc(MStream* s) {
    uint16_t width, height;
    if (!DGifReadWord(s, &width) || !DGifReadWord(s, &height)) return MERR_INVALID_PARAM;
    uint8_t rest[3];
    if (!ReadExact(s, rest, 3)) return MERR_SHORT_READ;
    // The first of the three bytes holds the flags. Skipping the global table leaves the stream at
    // the first record.
    return SkipForward(s, TableBytes(rest[0])) ? MOK : MERR_SHORT_READ;
}

// Passes an image: the descriptor, its local table, the code size and the
// data.
MStatus DGifSkipImageDesc(MStream* s) {
    // The separator was already consumed by DGifGetRecordType, so the nine bytes begin with the
    // left position and end with the flags.
    uint8_t descriptor[9];
    uint8_t codeSize;
    if (!ReadExact(s, descriptor, 9)) return MERR_SHORT_READ;
    if (!SkipForward(s, TableBytes(descriptor[8]))) return MERR_BAD_STATE;
    if (!ReadByte(s, &codeSize)) return MERR_SHORT_READ;
    return SkipStreamSubBlocks(s, MERR_SHORT_READ, MERR_BAD_STATE);
}

enum class Record { kExtension, kImage, kEnd };

Record DGifGetRecordType(MStream* s) {
    uint8_t b;
    // The trailer, an unknown byte and the end of the stream all give kEnd, so GIF_GetFrameCount
    // treats them alike.
    if (!ReadByte(s, &b)) return Record::kEnd;
    if (b == kExtensionIntroducer) return Record::kExtension;
    if (b == kImageSeparator) return Record::kImage;
    return Record::kEnd;
}

}  // namespace
}  // namespace lupex::gif

using namespace lupex::gif;

MStatus GIF_GetInfoFromFile(MStream* stream, int32_t* width, int32_t* height, int32_t* bits) {
    if (!stream || !width || !height || !bits) return MERR_INVALID_PARAM;
    // The signature and screen descriptor take 13 bytes, so anything shorter is refused before the
    // stream is moved.
    if (MStreamGetSize(stream) <= 12) return MERR_UNSUPPORTED;
    const int32_t start = MStreamTell(stream);
    if (MStreamSeek(stream, MSTREAM_SEEK_START, 0) != 0) return MERR_BAD_HEADER;
    uint8_t head[13];
    const bool read = ReadExact(stream, head, 13);
    // The caller's position is restored before the read is judged, so a short read leaves it
    // unchanged too.
    MStreamSeek(stream, MSTREAM_SEEK_START, start);
    if (!read) return MERR_UNSUPPORTED;
    *width = GifReadU16LE(head + 6);
    *height = GifReadU16LE(head + 8);
    *bits = (head[10] & 7) + 1;
    return MOK;
}

MStatus GIF_GetGifInfo(MStream* stream, GifInfo* info) {
    if (!stream || !info) return MERR_INVALID_PARAM;
    // Cleared first, so every later return leaves defined values, with loop 0 when no loop block
    // was met.
    std::memset(info, 0, sizeof *info);
    uint8_t head[6];
    if (!ReadExact(stream, head, 6)) return MERR_SHORT_READ;
    if (!IsGifHeader(head)) return MERR_UNSUPPORTED;
    uint8_t flags;
    // Passes the width and height; the 2 added further down covers the background and aspect
    // bytes.
    if (!SkipForward(stream, 4)) return MERR_BAD_HEADER;
    if (!ReadByte(stream, &flags)) return MERR_SHORT_READ;
    if (!SkipForward(stream, 2 + TableBytes(flags))) return MERR_BAD_HEADER;
    for (;;) {
        uint8_t b;
        if (!ReadByte(stream, &b)) return MERR_SHORT_READ;
        if (b == kImageSeparator || b == kTrailer) return MOK;
        // Unrecognised bytes are stepped over one at a time until a known marker or the end of the
        // stream.
        if (b != kExtensionIntroducer) continue;
        uint8_t label;
        if (!ReadByte(stream, &label)) return MERR_SHORT_READ;
        // The search covers the extensions at the head of the file: the first graphic control,
        // comment, plain text or application extension ends it, as does the first image.
        if (label == kGraphicControlLabel || label == kCommentLabel || label == kPlainTextLabel)
            return MOK;
        if (label != kApplicationLabel) continue;
        // Size byte, identifier, sub-block size and id, the count.
        uint8_t app[16];
        // Byte 0 is the identifier's length, 1 to 11 the identifier, 12 and 13 the sub-block's
        // size and id, 14 and 15 the count.
        if (!ReadExact(stream, app, 16)) return MERR_SHORT_READ;
        if (MSCsNICmp(reinterpret_cast<const char*>(app + 1), "NETSCAPE2.0", 11) == 0) {
            info->loop = 1;
            info->loopCount = GifReadU16LE(app + 14);
        }
        SkipForward(stream, 1);
        return MOK;
    }
}

MStatus GIF_GetDuration(MStream* stream, int32_t* duration) {
    if (!stream || !duration) return MERR_INVALID_PARAM;
    GifInfo info;
    MStatus status = GIF_GetGifInfo(stream, &info);
    *duration = info.duration;
    return status;
}

MStatus GIF_GetFrameCount(MStream* stream, int32_t* count) {
    if (!stream || !count) return MERR_INVALID_PARAM;
    *count = 0;
    // Reading begins at the stream's current position, which must be the signature, and the
    // position is not restored.
    MStatus status = DGifOpenFileHandle(stream);
    if (status == MOK) status = DGifGetScreenDesc(stream);
    while (status == MOK) {
        const Record record = DGifGetRecordType(stream);
        if (record == Record::kEnd) break;
        if (record == Record::kExtension) {
            uint8_t label;
            // A cut-off extension ends the count without an error and the images found so far
            // stand; a cut-off image returns its error instead.
            if (!ReadByte(stream, &label) ||
                SkipStreamSubBlocks(stream, MERR_SHORT_READ, MERR_SHORT_READ) != MOK)
                break;
        } else {
            status = DGifSkipImageDesc(stream);
            // Counted once its data has been passed to the terminator, so an incomplete image is
            // left out.
            if (status == MOK) ++*count;
        }
    }
    return status;
}
