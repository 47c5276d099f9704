// Index tables recorded while encoding, the strip trailer and the joining of
// two strips into one stream.
#include <cstring>

#include "jpeg/encode/enc_bitwriter.h"
#include "jpeg/encode/enc_context.h"
#include "platform/internal.h"

namespace lupex::jpeg {
namespace {

// Copies the bytes out because a trailer may start at any byte offset of a strip, where a direct
// 32-bit read could be misaligned.
inline uint32_t LoadLE32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline JpgAttachTrailer* TrailerHead(uint8_t* block) {
    return reinterpret_cast<JpgAttachTrailer*>(block);
}

// A 32-byte head plus one block of 64 int16_t coefficients (128 bytes) per block of the MCU: with
// 6 blocks, 6 * 128 + 32 = 800.
inline int32_t TrailerSize(const JpgEncContext* e) {
    return e->blocksPerMcu * 128 + 32;
}

// Offset of the FF D9 that a strip's trailer follows, found through the size
// in the strip's last four bytes; -1 when it is not there.
int64_t FindTrailerEoi(const uint8_t* strip, int32_t size) {
    if (size < 4 + 32 + 2) return -1;
    // From the end backwards lie the 4-byte size copy, s trailer bytes and the two marker bytes. A
    // 1000-byte strip with s = 800 gives 1000 - 800 - 6 = 194. The 64-bit arithmetic lets an
    // oversized s turn eoi negative, so it is rejected before strip is indexed.
    int64_t s = LoadLE32(strip + size - 4);
    int64_t eoi = int64_t(size) - s - 6;
    if (s < 32 || eoi < 2) return -1;
    if (strip[eoi] != 0xFF || strip[eoi + 1] != 0xD9) return -1;
    return eoi;
}

// Copies a complete trailer that fits the encoder's MCU into the block of
// the strip being appended.
int32_t TakeTrailer(JpgEncContext* e, const uint8_t* trailer, int64_t available) {
    // The expected size comes from this encoder's own MCU, not from the strip, so a strip with
    // another block count is refused before the copy and can't overrun the block. The extra 4
    // bytes are the size copy behind the trailer.
    int32_t s = TrailerSize(e);
    if (available < int64_t(s) + 4 || LoadLE32(trailer) != uint32_t(s) ||
        LoadLE32(trailer + 4) != uint32_t(e->blocksPerMcu) || LoadLE32(trailer + 8) != 0 ||
        LoadLE32(trailer + s) != uint32_t(s))
        return JPG_ERR_BAD_DATA;
    // The block is allocated once and reused, so each call overwrites the trailer taken before,
    // and pointers into it then see the new strip's values.
    if (!e->appended) {
        e->appended = e->allocator.Array<uint8_t>(s);
        if (!e->appended) return JPG_ERR_NO_MEMORY;
    }
    std::memcpy(e->appended, trailer, size_t(s));
    return JPG_OK;
}

// Appends the entropy-coded bits [begin, end) of a strip at the writer's
// alignment: stuffed 00 bytes of the source are dropped, the writer stuffs
// what it emits. A marker inside the range is bad data (restart markers are
// not allowed in strips).
int32_t AppendBits(JpgHufWriter* w, const uint8_t* src, int64_t begin, int64_t end) {
    int64_t first = begin >> 3, last = end >> 3;
    int32_t headBits = int32_t(begin & 7), tailBits = int32_t(end & 7);
    // When the range starts on a byte boundary just after an FF, its first byte is that FF's stuff
    // byte and must be dropped like those further on.
    bool afterFF = headBits == 0 && first > 0 && src[first - 1] == 0xFF;
    BitSink s(w);
    for (int64_t i = first; i < last; ++i) {
        uint8_t b = src[i];
        if (afterFF) {
            afterFF = false;
            if (b != 0) return JPG_ERR_BAD_DATA;
            continue;
        }
        afterFF = b == 0xFF;
        if (i == first && headBits)
            s.Put(b & (0xFFu >> headBits), 8 - headBits);
        else
            s.Put(b, 8);
        if (((i - first) & 255) == 255) {
            // At most 512 stuffed bytes per 256 source bytes: within the slack.
            s.Store();
            if (int32_t st = FlushIfFull(w)) return st;
            // The sink is rebuilt from the writer because the flush may have changed the state it
            // was made from.
            s = BitSink(w);
        }
    }
    if (tailBits) {
        uint8_t b = src[last];
        if (afterFF) return JPG_ERR_BAD_DATA;  // a stuff byte or a marker cannot hold data bits
        // If the range begins and ends in one byte, the bits before begin must be left out too.
        // For begin 82 and end 86, headBits is 2 and tailBits 6, so the 4 bits (b >> 2) & 15 are
        // put.
        int32_t from = first == last ? headBits : 0;
        if (tailBits > from)
            s.Put((uint32_t(b) >> (8 - tailBits)) & ((1u << (tailBits - from)) - 1),
                  tailBits - from);
    }
    s.Store();
    return FlushIfFull(w);
}

// Owns what a join opens, so every early return cleans up. The encoder and decoder go before the
// streams they were created on.
struct JoinResources {
    MStream* source = nullptr;
    MStream* output = nullptr;
    JpgDecContext* decoder = nullptr;
    JpgEncContext* encoder = nullptr;
    ~JoinResources() {
        if (encoder) ojlJpgEncoderDestroy(encoder);
        if (decoder) ojlJpgDecoderDestroy(decoder);
        if (output) MStreamClose(output);
        if (source) MStreamClose(source);
    }
};

}  // namespace

void ReleaseIndex(JpgEncContext* e) {
    DestroyIndex(e->allocator, e->index);
}

}  // namespace lupex::jpeg

using namespace lupex::jpeg;

// An existing index is kept even if its interval differs, and an interval of 0 does nothing; both
// return JPG_OK.
int32_t JpgEncSetIndexInterval(JpgEncContext* e, int32_t interval) {
    if (!e || interval < 0) return JPG_ERR_BAD_ARGUMENT;
    if (e->index || interval == 0) return JPG_OK;
    if (e->height <= 0 || e->heightPending) return JPG_ERR_BAD_ARGUMENT;  // rows unknown
    return CreateIndex(e->allocator, interval, e->mcusPerRow, e->mcuRows, e->componentCount,
                       &e->index);
}

int32_t JpgEncSetIndexByMemorySize(JpgEncContext* e, int32_t budget) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    if (e->height <= 0 || e->heightPending) return JPG_ERR_BAD_ARGUMENT;
    // An entry takes 4 bytes of offset and 2 per component for predictors, in every MCU row. With
    // 3 components and 100 rows that is 1000 bytes, so a budget of 8000 gives n = 8, and 120 MCUs
    // per row give an interval of 15. A budget below one entry per row still gets one.
    int64_t perEntryRow = (2 * int64_t(e->componentCount) + 4) * e->mcuRows;
    int64_t n = budget / perEntryRow;
    if (n < 1) n = 1;
    int64_t interval = e->mcusPerRow / n;
    if (interval < 1) interval = 1;
    if (e->index) {
        if (e->index->interval == interval) return JPG_OK;
        ReleaseIndex(e);
    }
    return CreateIndex(e->allocator, int32_t(interval), e->mcusPerRow, e->mcuRows,
                       e->componentCount, &e->index);
}

int32_t JpgEncIdxUpdate(JpgEncContext* e) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    IndexDescriptor* d = e->index;
    if (!d || d->emptyCount <= 0) return JPG_OK;
    int64_t entry = IndexEntry(*d, e->mcuX, e->mcuY);
    // Offset 0 marks an empty entry, so the first record of an entry stays and emptyCount drops
    // once for it. The predictors are saved with the position because decoding from there needs
    // the DC values reached so far.
    if (entry < 0 || entry >= HeldEntries(*d) || d->offsets[entry] != 0) return JPG_OK;
    d->offsets[entry] = uint32_t(BitPosition(e->writer));
    for (int k = 0; k < d->components; ++k)
        d->predictors[entry * d->components + k] =
            k < e->componentCount ? e->comp[k]->predictor : 0;
    --d->emptyCount;
    return JPG_OK;
}

int32_t JpgEncSetAttacher(JpgEncContext* e, int32_t on) {
    if (!e) return JPG_ERR_BAD_ARGUMENT;
    e->attacher = on != 0;
    // The block outlives switching off, and switching on again does not reset what it has
    // recorded.
    if (!e->attacher || e->trailer) return JPG_OK;
    int32_t s = TrailerSize(e);
    e->trailer = e->allocator.Array<uint8_t>(s);
    if (!e->trailer) return JPG_ERR_NO_MEMORY;
    JpgAttachTrailer* head = TrailerHead(e->trailer);
    head->size = uint32_t(s);
    head->blockCount = uint32_t(e->blocksPerMcu);
    head->toRecord = uint32_t(e->blocksPerMcu);
    // Strips must not contain restart markers, since AppendBits rejects any marker among the
    // copied bits.
    e->writer->restartInterval = 0;
    e->writer->restartCountdown = 0;
    return JPG_OK;
}

// Called after a block has been coded. toRecord counts down, so with 6 blocks the first goes to
// offset 32 and the last, at left = 1, to 32 + 5 * 128 = 672. afterFirstMcu moves on with each
// block and ends at the bit behind the whole MCU; later calls find left at 0 and change nothing.
int32_t JpgEncMarkFisrtMCU(JpgEncContext* e, const int16_t block[64]) {
    if (!e || !block) return JPG_ERR_BAD_ARGUMENT;
    if (!e->attacher || !e->trailer) return JPG_OK;
    JpgAttachTrailer* head = TrailerHead(e->trailer);
    uint32_t n = head->blockCount, left = head->toRecord;
    if (left == 0 || left > n) return JPG_OK;
    std::memcpy(e->trailer + 32 + 128 * (n - left), block, 128);
    head->toRecord = left - 1;
    head->afterFirstMcu = uint32_t(BitPosition(e->writer));
    return JPG_OK;
}

int32_t ojlJpgEncoderAttachStreamInternal(JpgEncContext* e, const uint8_t* second,
                                          int32_t secondSize, int32_t trailerOffset) {
    if (!e || !second || secondSize <= 0 || trailerOffset < 2 || trailerOffset >= secondSize)
        return JPG_ERR_BAD_ARGUMENT;
    if (int32_t st = TakeTrailer(e, second + trailerOffset, int64_t(secondSize) - trailerOffset))
        return st;
    const JpgAttachTrailer* head = TrailerHead(e->appended);
    // Both are bit positions from the start of the strip; 16 bits are the least a start-of-image
    // marker takes up.
    int64_t begin = head->afterFirstMcu, end = head->end;
    // The bits lie between the header and the strip's FF D9.
    if (begin < 16 || begin > end || (end + 7) >> 3 > int64_t(trailerOffset) - 2)
        return JPG_ERR_BAD_DATA;
    JpgHufWriter* w = e->writer;
    int16_t* block = e->work->block;
    // The strip coded its first DC values against predictors of 0, so its first MCU is coded again
    // from the saved coefficients. After a strip ending at DC 40, a first DC of 52 becomes a
    // difference of 12. Later differences depend only on values within the strip, so their bits
    // can be copied unchanged.
    for (int b = 0; b < e->blocksPerMcu; ++b) {
        std::memcpy(block, e->appended + 32 + 128 * b, 128);
        if (int32_t st = SelectEncodeBlock()(w, block, e->comp[e->blockComp[b]])) return st;
    }
    if (int32_t st = AppendBits(w, second, begin, end)) return st;
    // The copied bits bypass the block coder, so the predictors must be set by hand for
    // JpgEncWriteFileTrailer to record the right ones.
    if (e->attacher)
        for (int i = 0; i < e->componentCount; ++i) e->comp[i]->predictor = head->dcPredictors[i];
    return JPG_OK;
}

// Joins in place: first must have room for *firstSize + secondSize bytes, as the output stream is
// opened over it with that length. On failure *firstSize is unchanged, but the contents of first
// may not be.
int32_t ojlJpgEncoderAttachStream(uint8_t* first, int32_t* firstSize, int32_t attacher,
                                  const uint8_t* second, int32_t secondSize) {
    if (!first || !firstSize || !second || *firstSize <= 0 || secondSize <= 0 ||
        !lupex::platform::FitsInt32Size(int64_t(*firstSize) + secondSize))
        return JPG_ERR_BAD_ARGUMENT;
    int32_t size = *firstSize;
    int64_t firstEoi = FindTrailerEoi(first, size);
    int64_t secondEoi = FindTrailerEoi(second, secondSize);
    if (firstEoi < 0 || secondEoi < 0) return JPG_ERR_BAD_DATA;

    JoinResources r;
    r.source = MStreamOpenFromMemoryBlock(first, size);
    if (!r.source) return JPG_ERR_NO_MEMORY;
    JpgDecCreateParam dp{};
    dp.stream = r.source;
    if (int32_t st = ojlJpgDecoderCreate(&r.decoder, &dp)) return st;
    r.output = MStreamOpenFromMemoryBlock(first, size + secondSize);
    if (!r.output) return JPG_ERR_NO_MEMORY;
    if (int32_t st =
            ojlJpgEncoderCreateFromDecoder(&r.encoder, r.decoder, r.output, JPG_HUFFMAN_COPY))
        return st;
    JpgEncContext* e = r.encoder;
    if (e->writer->restartInterval != 0) return JPG_ERR_BAD_DATA;  // strips carry no markers
    if (int32_t st = JpgEncSetAttacher(e, attacher)) return st;

    // The first strip's trailer, kept before the output overwrites it.
    if (int32_t st = TakeTrailer(e, first + firstEoi + 2, size - firstEoi - 2)) return st;
    const JpgAttachTrailer* head = TrailerHead(e->appended);
    int64_t end = head->end;
    if (head->afterFirstMcu < 16 || head->afterFirstMcu > end || (end + 7) >> 3 > firstEoi)
        return JPG_ERR_BAD_DATA;
    JpgHufWriter* w = e->writer;
    // Writing resumes inside the first strip's last data byte. With end = 8005, the stream is set
    // to byte 1000, and that byte is handed to the writer so that its 5 leading bits survive.
    PlaceWriter(w, end, first[end >> 3]);
    if (JpgStreamSeek(w->stream, 0, int32_t(end >> 3), w->callback) != 0) return JPG_ERR_BAD_DATA;
    // This must come before ojlJpgEncoderAttachStreamInternal, which codes against these
    // predictors and replaces the trailer that head points to.
    for (int i = 0; i < e->componentCount; ++i) e->comp[i]->predictor = head->dcPredictors[i];
    if (e->attacher) {
        // The joined stream's first MCU is the first strip's.
        JpgAttachTrailer* own = TrailerHead(e->trailer);
        own->afterFirstMcu = head->afterFirstMcu;
        // Zero marks the first MCU as recorded, so JpgEncMarkFisrtMCU leaves the copied blocks
        // alone.
        own->toRecord = 0;
        std::memcpy(e->trailer + 32, e->appended + 32, size_t(128 * e->blocksPerMcu));
    }
    if (int32_t st =
            ojlJpgEncoderAttachStreamInternal(e, second, secondSize, int32_t(secondEoi + 2)))
        return st;
    // Must succeed before the size is taken: it flushes the writer, and streamOffset does not
    // count bytes still in the buffer.
    if (int32_t st = JpgEncWriteFileTrailer(e)) return st;
    *firstSize = int32_t(w->streamOffset);
    return JPG_OK;
}
