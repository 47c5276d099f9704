// Memory streams: chunk growth, seeks and clamping, size shrinking, copying,
// and a random operation sequence against a byte-vector model.
#include "common/test_util.h"
#include "platform/stream_object.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace lupex::platform {
namespace {

using test::Rng;

// Walks the chunk list from the head. The lengths are the room each chunk offers, not the bytes
// filled, so a stream with no data still lists its first chunk.
std::vector<uint32_t> ChunkLengths(MStream* s) {
    std::vector<uint32_t> out;
    for (MStreamChunk* c = s->chunks->head; c; c = c->next) out.push_back(c->length);
    return out;
}

// Closes the stream even when an ASSERT leaves a test early. The result of MStreamClose is dropped
// here, so a test that checks it has to call release() first.
struct StreamCloser {
    void operator()(MStream* s) const { MStreamClose(s); }
};
using StreamPtr = std::unique_ptr<MStream, StreamCloser>;

TEST(MemoryStream, FirstChunkLength) {
    // With no caller block the length is only a request: 1, 4096 and 16384 are taken as given,
    // while 0, -5 and 100000 all end up as 16384.
    struct Case {
        int32_t len;
        uint32_t first;
    } cases[] = {{0, 16384}, {100000, 16384}, {4096, 4096}, {16384, 16384}, {1, 1}, {-5, 16384}};
    for (auto c : cases) {
        StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, c.len));
        ASSERT_TRUE(s) << c.len;
        EXPECT_EQ(ChunkLengths(s.get()), std::vector<uint32_t>{c.first}) << c.len;
        EXPECT_EQ(s->flags, kGrowableStreamFlags);
        EXPECT_EQ(MStreamGetSize(s.get()), 0);
    }
}

TEST(MemoryStream, GrowsBySixteenKiBChunks) {
    StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 4096));
    std::vector<uint8_t> data(40000);
    Rng(1).Fill(data.data(), data.size());
    EXPECT_EQ(MStreamWrite(s.get(), data.data(), 4096), 4096);
    EXPECT_EQ(ChunkLengths(s.get()).size(), 1u);
    EXPECT_EQ(MStreamWrite(s.get(), data.data() + 4096, 1), 1);  // the 4097th byte: a new chunk
    EXPECT_EQ(ChunkLengths(s.get()), (std::vector<uint32_t>{4096, 16384}));
    // One write across several chunks: of the 35903 bytes, 16383 fill the second chunk, 16384 the
    // third, and the last 3136 open a fourth.
    EXPECT_EQ(MStreamWrite(s.get(), data.data() + 4097, 40000 - 4097), 40000 - 4097);
    EXPECT_EQ(MStreamGetSize(s.get()), 40000);
    EXPECT_EQ(ChunkLengths(s.get()), (std::vector<uint32_t>{4096, 16384, 16384, 16384}));
    // 4096 + 3 * 16384. Capacity counts whole chunks, while the size stays at the 40000 bytes
    // written.
    EXPECT_EQ(s->capacity, 53248);
    EXPECT_EQ(MStreamTell(s.get()), 40000);
    std::vector<uint8_t> back(40000);
    EXPECT_EQ(MStreamSeek(s.get(), MSTREAM_SEEK_START, 0), 0);
    // The request exceeds the data, and the read stops at the logical size of 40000, not at the
    // capacity of 53248.
    EXPECT_EQ(MStreamRead(s.get(), back.data(), 50000), 40000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(MStreamRead(s.get(), back.data(), 1), 0);
}

TEST(MemoryStream, SeeksClampAndMapOrigins) {
    StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 0));
    std::vector<uint8_t> data(100, 7);
    MStreamWrite(s.get(), data.data(), 100);
    // Origin 0 is the start, 1 the end and 2 the current position. Rows build on each other: 30 +
    // 10 gives 40, and 99 - 200 clamps to 0. Origins 3 and -1 return 1 and leave the position at
    // 60. In the last row 60 + INT32_MAX must not wrap, or the clamp would give 0 and not 100.
    struct Case {
        int16_t origin;
        int32_t offset;
        int32_t result, position;
    } cases[] = {{0, -5, 0, 0},  {0, 30, 0, 30},        {2, 10, 0, 40}, {1, 10, 0, 100},
                 {1, -1, 0, 99}, {2, -200, 0, 0},       {0, 60, 0, 60}, {3, 0, 1, 60},
                 {-1, 0, 1, 60}, {2, INT32_MAX, 0, 100}};
    for (auto c : cases) {
        EXPECT_EQ(MStreamSeek(s.get(), c.origin, c.offset), c.result)
            << c.origin << " " << c.offset;
        EXPECT_EQ(MStreamTell(s.get()), c.position) << c.origin << " " << c.offset;
    }
}

TEST(MemoryStream, FixedBlockIsBoundedAndNeverFreed) {
    std::vector<uint8_t> block(100, 0);
    StreamPtr s(MStreamOpenFromMemoryBlock(block.data(), 100));
    std::vector<uint8_t> data(60, 0xAB);
    EXPECT_EQ(MStreamWrite(s.get(), data.data(), 60), 60);
    // Only 40 of the 100 bytes are left and a caller's block cannot grow, so the write is cut
    // short and the next one gives 0.
    EXPECT_EQ(MStreamWrite(s.get(), data.data(), 60), 40);
    EXPECT_EQ(MStreamWrite(s.get(), data.data(), 1), 0);
    EXPECT_EQ(MStreamGetSize(s.get()), 100);
    EXPECT_EQ(MStreamSeek(s.get(), MSTREAM_SEEK_END, -10), 0);
    uint8_t buf[20];
    EXPECT_EQ(MStreamRead(s.get(), buf, 20), 10);
    // The size shrinks; a fixed stream still reads to the end of its block.
    EXPECT_EQ(MStreamSetSize(s.get(), 10), 10);
    // Seeks clamp to the reduced size, so 50 becomes 10. The read below then takes offsets 10 to
    // 29, beyond that size but inside the block.
    EXPECT_EQ(MStreamSeek(s.get(), MSTREAM_SEEK_START, 50), 0);
    EXPECT_EQ(MStreamTell(s.get()), 10);
    EXPECT_EQ(MStreamRead(s.get(), buf, 20), 20);
    // release() takes the stream away from the smart pointer, which would otherwise close it a
    // second time.
    EXPECT_EQ(MStreamClose(s.release()), 1);
    EXPECT_EQ(block[0], 0xAB);  // the caller's block outlives the stream
    // A negative length is refused when it describes a caller's block, although with a null block
    // it selects the default chunk length.
    EXPECT_EQ(MStreamOpenFromMemoryBlock(block.data(), -1), nullptr);
}

TEST(MemoryStream, SetSizeOnlyShrinks) {
    StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 8));
    uint8_t data[20];
    std::iota(data, data + 20, 0);
    MStreamWrite(s.get(), data, 20);
    EXPECT_EQ(MStreamSetSize(s.get(), 10), 10);
    // A larger size is ignored and the current one returned. A negative size counts as 0, after
    // which even 5 cannot bring the bytes back.
    EXPECT_EQ(MStreamSetSize(s.get(), 50), 10);
    EXPECT_EQ(MStreamSetSize(s.get(), -3), 0);
    EXPECT_EQ(MStreamSetSize(s.get(), 5), 0);
    // Past the logical end (position 20, size 0) a read gives nothing.
    uint8_t buf[20];
    EXPECT_EQ(MStreamRead(s.get(), buf, 20), 0);
    StreamPtr t(MStreamOpenFromMemoryBlock(nullptr, 8));
    MStreamWrite(t.get(), data, 20);
    MStreamSetSize(t.get(), 10);
    MStreamSeek(t.get(), MSTREAM_SEEK_START, 0);
    // The read crosses a chunk boundary, 8 bytes from the first chunk and 2 from the second, and
    // stops there because of the size although the second chunk holds more written bytes.
    EXPECT_EQ(MStreamRead(t.get(), buf, 20), 10);
    EXPECT_EQ(memcmp(buf, data, 10), 0);
}

TEST(MemoryStream, ChunkBoundaryPositions) {
    StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 8));
    uint8_t data[40];
    std::iota(data, data + 40, 100);
    MStreamWrite(s.get(), data, 40);  // chunks 8 + 16384
    // A seek to the boundary lands at the end of the first chunk; reading and
    // writing move on.
    MStreamSeek(s.get(), MSTREAM_SEEK_START, 8);
    // Offset 8 could be the end of the first chunk or the start of the second. Tell has to report
    // 8 for this form, and the byte read next must be data[8], which is 108.
    EXPECT_EQ(s->chunks->current, s->chunks->head);
    EXPECT_EQ(MStreamTell(s.get()), 8);
    uint8_t b = 0;
    EXPECT_EQ(MStreamRead(s.get(), &b, 1), 1);
    EXPECT_EQ(b, 108);
    MStreamSeek(s.get(), MSTREAM_SEEK_START, 8);
    uint8_t w = 1;
    EXPECT_EQ(MStreamWrite(s.get(), &w, 1), 1);
    EXPECT_EQ(MStreamTell(s.get()), 9);
    EXPECT_EQ(MStreamGetSize(s.get()), 40);
}

TEST(MemoryStream, CopyBetweenStreams) {
    std::vector<uint8_t> data(300000);
    Rng(3).Fill(data.data(), data.size());
    StreamPtr src(MStreamOpenFromMemoryBlock(data.data(), int32_t(data.size())));
    StreamPtr dst(MStreamOpenFromMemoryBlock(nullptr, 0));
    EXPECT_EQ(MStreamCopy(src.get(), dst.get(), 0), 0);
    EXPECT_EQ(MStreamCopy(src.get(), dst.get(), -1), 0);
    // The refused counts above must not have moved the source: this copy and the next add up to
    // exactly its 300000 bytes.
    EXPECT_EQ(MStreamCopy(src.get(), dst.get(), 200000), 200000);
    EXPECT_EQ(MStreamCopy(src.get(), dst.get(), 500000), 100000);  // the source runs out
    EXPECT_EQ(MStreamGetSize(dst.get()), 300000);
    std::vector<uint8_t> back(300000);
    MStreamSeek(dst.get(), MSTREAM_SEEK_START, 0);
    EXPECT_EQ(MStreamRead(dst.get(), back.data(), 300000), 300000);
    EXPECT_EQ(back, data);
    // A short destination ends the copy.
    std::vector<uint8_t> small(1000);
    StreamPtr full(MStreamOpenFromMemoryBlock(small.data(), 1000));
    MStreamSeek(src.get(), MSTREAM_SEEK_START, 0);
    // The result counts bytes that reached the destination, not those requested.
    EXPECT_EQ(MStreamCopy(src.get(), full.get(), 5000), 1000);
}

// A growable stream against a byte-vector model that clamps the same way.
TEST(MemoryStream, RandomOperationsMatchAModel) {
    Rng rng(77);
    for (int round = 0; round < 20; ++round) {
        // A third or so of the rounds use the default chunk; the rest start with a short one,
        // which puts the chunk boundaries at irregular offsets.
        int32_t first = int32_t(rng.Below(3) == 0 ? 0 : 1 + rng.Below(5000));
        StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, first));
        // Bytes ever written (shrinking the size leaves them in the chunks) and
        // the logical size.
        std::vector<uint8_t> storage;
        int64_t size = 0, pos = 0;
        for (int step = 0; step < 300; ++step) {
            // Values 0 and 1 write, 2 reads, 3 seeks, and 4 shrinks the stream one time in eight.
            // The remaining draws only repeat the checks at the end of the step.
            uint32_t op = rng.Below(6);
            if (op <= 1) {
                std::vector<uint8_t> data(rng.Below(40000));
                rng.Fill(data.data(), data.size());
                ASSERT_EQ(MStreamWrite(s.get(), data.data(), int32_t(data.size())),
                          int32_t(data.size()));
                // The storage never shrinks, because a write past a reduced size brings old bytes
                // back into range. With size and position at 100, shrinking to 10 and writing 5
                // bytes gives size 105, and offsets 10 to 99 show their earlier content again.
                if (storage.size() < size_t(pos) + data.size())
                    storage.resize(size_t(pos) + data.size());
                std::copy(data.begin(), data.end(), storage.begin() + pos);
                pos += int64_t(data.size());
                size = std::max(size, pos);
            } else if (op == 2) {
                std::vector<uint8_t> buf(rng.Below(40000));
                // After a shrink the position can lie beyond the size, which makes size - pos
                // negative; such a read is expected to give 0.
                int64_t expect =
                    std::max<int64_t>(0, std::min<int64_t>(int64_t(buf.size()), size - pos));
                ASSERT_EQ(MStreamRead(s.get(), buf.data(), int32_t(buf.size())), expect);
                ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + expect, storage.begin() + pos));
                pos += expect;
            } else if (op == 3) {
                int16_t origin = int16_t(rng.Below(3));
                int32_t offset = int32_t(rng.Below(120000)) - 60000;
                int64_t base = origin == 0 ? 0 : origin == 1 ? size : pos;
                ASSERT_EQ(MStreamSeek(s.get(), origin, offset), 0);
                // The clamp uses the current size, so any seek, even by 0 from the current
                // position, also pulls back a position that a shrink left beyond the end.
                pos = std::clamp<int64_t>(base + offset, 0, size);
            } else if (op == 4 && rng.Below(8) == 0) {
                // The + 1 lets n equal the current size, and n can never exceed it, so SetSize
                // must return n itself. pos stays as it is because shrinking does not move the
                // stream's position.
                int32_t n = int32_t(rng.Below(uint32_t(size) + 1));
                ASSERT_EQ(MStreamSetSize(s.get(), n), n);
                size = n;
            }
            // Checking after every step pins a divergence to the operation that caused it.
            ASSERT_EQ(MStreamTell(s.get()), pos) << "round " << round << " step " << step;
            ASSERT_EQ(MStreamGetSize(s.get()), size);
        }
    }
}

}  // namespace
}  // namespace lupex::platform
