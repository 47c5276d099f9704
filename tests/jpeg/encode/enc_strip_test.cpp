// Strip joining: an image encoded in horizontal strips with the attacher on
// and joined is, byte for byte, the image encoded in one piece, whatever bit
// alignment the first strip ends at; broken trailers are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "jpeg/encode/enc_test_util.h"

namespace lupex::test {
namespace {

// Rows [top, top + rows) of the image as a strip of a height-high frame.
Encoded EncodeStrip(const Yuv& yuv, int top, int rows, int quality, int attacher) {
    EncodeSettings settings;
    settings.quality = quality;
    settings.height = yuv.height;
    settings.attacher = attacher;
    settings.band = 32;
    uint8_t* planes[3] = {
        const_cast<uint8_t*>(yuv.plane[0].data()) + size_t(top) * yuv.pitch[0],
        const_cast<uint8_t*>(yuv.plane[1].data()) + size_t(top / 2) * yuv.pitch[1],
        const_cast<uint8_t*>(yuv.plane[2].data()) + size_t(top / 2) * yuv.pitch[2]};
    return EncodePlanes(settings, yuv.width, rows, planes, yuv.pitch);
}

// Bit position where the strip's entropy-coded data ends (trailer offset 28).
uint32_t EndBit(const std::vector<uint8_t>& strip) {
    uint32_t s, end;
    std::memcpy(&s, strip.data() + strip.size() - 4, 4);
    std::memcpy(&end, strip.data() + strip.size() - 4 - s + 28, 4);
    return end;
}

int32_t Join(std::vector<uint8_t>& first, const std::vector<uint8_t>& second, int attacher) {
    int32_t size = int32_t(first.size());
    first.resize(first.size() + second.size());
    int32_t st = ojlJpgEncoderAttachStream(first.data(), &size, attacher, second.data(),
                                           int32_t(second.size()));
    if (st == JPG_OK) first.resize(size_t(size));
    return st;
}

TEST(EncoderStrips, JoinedStripsEqualTheOneShotEncode) {
    LUPEX_REQUIRE_TOOL("djpeg");
    std::set<uint32_t> alignments;
    const char* photos[] = {"astronaut", "coffee", "chelsea"};
    for (int round = 0; round < 24 && alignments.size() < 8; ++round) {
        int w = 48 + 8 * (round % 5), h = 61 + 3 * round;
        Yuv yuv = MakeYuv(Crop(Photo(photos[round % 3], 256, 192), round, round, w, h), 2, 2);
        int quality = 60 + round;
        int split = 16 * (1 + round % 3);
        Encoded whole = EncodeStrip(yuv, 0, h, quality, 0);
        Encoded a = EncodeStrip(yuv, 0, split, quality, 1);
        Encoded b = EncodeStrip(yuv, split, h - split, quality, 1);
        ASSERT_EQ(whole.destroy, JPG_OK);
        ASSERT_EQ(a.destroy, JPG_OK);
        ASSERT_EQ(b.destroy, JPG_OK);
        alignments.insert(EndBit(a.bytes) & 7);

        // The trailer: 32 + 128 x 6 bytes and its size after FF D9.
        size_t trailer = 32 + 128 * 6 + 4;
        ASSERT_GT(a.bytes.size(), trailer + 2);
        EXPECT_EQ(a.bytes[a.bytes.size() - trailer - 2], 0xFF);
        EXPECT_EQ(a.bytes[a.bytes.size() - trailer - 1], 0xD9);

        std::vector<uint8_t> joined = a.bytes;
        ASSERT_EQ(Join(joined, b.bytes, 0), JPG_OK) << round;
        EXPECT_EQ(joined, whole.bytes) << "round " << round;
        if (round == 0) EXPECT_EQ(Djpeg(joined).err, "");
    }
    EXPECT_EQ(alignments.size(), 8u);
}

TEST(EncoderStrips, AJoinWithTheAttacherOnCanTakeAThirdStrip) {
    Yuv yuv = MakeYuv(Crop(Photo("coffee", 200, 150), 0, 0, 72, 100), 2, 2);
    Encoded whole = EncodeStrip(yuv, 0, 100, 90, 0);
    Encoded a = EncodeStrip(yuv, 0, 32, 90, 1);
    Encoded b = EncodeStrip(yuv, 32, 48, 90, 1);
    Encoded c = EncodeStrip(yuv, 80, 20, 90, 1);
    std::vector<uint8_t> joined = a.bytes;
    ASSERT_EQ(Join(joined, b.bytes, 1), JPG_OK);
    ASSERT_EQ(Join(joined, c.bytes, 0), JPG_OK);
    EXPECT_EQ(joined, whole.bytes);
}

TEST(EncoderStrips, BrokenTrailersAreRefused) {
    Yuv yuv = MakeYuv(Crop(Photo("coffee", 200, 150), 0, 0, 32, 48), 2, 2);
    Encoded a = EncodeStrip(yuv, 0, 16, 90, 1);
    Encoded b = EncodeStrip(yuv, 16, 32, 90, 1);
    Encoded plain = EncodeStrip(yuv, 16, 32, 90, 0);
    std::vector<uint8_t> first = a.bytes;
    EXPECT_EQ(Join(first, plain.bytes, 0), JPG_ERR_BAD_DATA);  // no trailer
    std::vector<uint8_t> badSize = b.bytes;
    badSize[badSize.size() - 4] ^= 0x40;  // the size no longer leads to FF D9
    first = a.bytes;
    EXPECT_EQ(Join(first, badSize, 0), JPG_ERR_BAD_DATA);
    std::vector<uint8_t> badEnd = b.bytes;
    uint32_t huge = 0x7FFFFFF0;
    std::memcpy(badEnd.data() + badEnd.size() - 4 - (32 + 128 * 6) + 28, &huge, 4);
    first = a.bytes;
    EXPECT_EQ(Join(first, badEnd, 0), JPG_ERR_BAD_DATA);
    first = a.bytes;
    int32_t size = int32_t(first.size());
    EXPECT_EQ(ojlJpgEncoderAttachStream(nullptr, &size, 0, b.bytes.data(), int32_t(b.bytes.size())),
              JPG_ERR_BAD_ARGUMENT);
}

// A strip of two YUYV MCU rows made with the attacher on, the sampling
// changed from 2x1 to 2x2 after the attacher was set.
std::vector<uint8_t> ResampledStrip() {
    std::vector<uint8_t> out(1 << 16);
    MStream* stream = MStreamOpenFromMemoryBlock(out.data(), int32_t(out.size()));
    JpgEncCreateParam p{};
    p.stream = stream;
    p.width = 32;
    p.height = 16;
    p.colorType = JPG_ENC_YUYV;
    p.samplingMode = JPG_ENC_SAMPLING_422;
    JpgEncContext* e = nullptr;
    EXPECT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    int32_t on = 1, mode = JPG_ENC_SAMPLING_420, total = 0;
    EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_ATTACHER, &on, 4), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_SAMPLING, &mode, 4), JPG_OK);
    std::vector<uint8_t> yuyv(64 * 16, 128);
    uint8_t* planes[3] = {yuyv.data(), nullptr, nullptr};
    int32_t pitches[3] = {64, 0, 0}, start = 0, lines = 16;
    EXPECT_EQ(ojlJpgEncoderScanlines(e, planes, pitches, &start, &lines), JPG_OK);
    EXPECT_EQ(ojlJpgEncoderGetProp(e, JPG_ENC_PROP_TRAILER, &total, 4), JPG_OK);
    ojlJpgEncoderDestroy(e);
    MStreamClose(stream);
    out.resize(size_t(total));
    return out;
}

// A trailer holds one MCU's blocks: both the encoder's own trailer and the
// block it copies an appended strip's trailer into follow a sampling change.
TEST(EncoderStrips, TrailersFollowASamplingChange) {
    const std::vector<uint8_t> strip = ResampledStrip();
    ASSERT_GT(strip.size(), 4u);
    uint32_t size;
    std::memcpy(&size, strip.data() + strip.size() - 4, 4);
    EXPECT_EQ(size, 32u + 128 * 6);
    std::vector<uint8_t> joined = strip;
    EXPECT_EQ(Join(joined, strip, 0), JPG_OK);

    // A trailer taken at one MCU size, then one at a larger size.
    auto fakeStrip = [](uint32_t blocks) {
        const uint32_t s = blocks * 128 + 32;
        std::vector<uint8_t> b(64 + 2 + s + 4, 0);
        b[64] = 0xFF;
        b[65] = 0xD9;
        std::memcpy(&b[66], &s, 4);
        std::memcpy(&b[70], &blocks, 4);
        std::memcpy(&b[66 + s], &s, 4);
        return b;
    };
    JpgEncCreateParam p{};
    p.width = 64;
    p.height = 64;
    p.colorType = JPG_ENC_RGB24;
    p.samplingMode = JPG_ENC_SAMPLING_GREY;
    JpgEncContext* e = nullptr;
    ASSERT_EQ(ojlJpgEncoderCreate(&e, &p), JPG_OK);
    int32_t on = 1, mode = JPG_ENC_SAMPLING_420;
    ASSERT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_ATTACHER, &on, 4), JPG_OK);
    std::vector<uint8_t> one = fakeStrip(1), six = fakeStrip(6);
    EXPECT_NE(ojlJpgEncoderAttachStreamInternal(e, one.data(), int32_t(one.size()), 66), JPG_OK);
    ASSERT_EQ(ojlJpgEncoderSetProp(e, JPG_ENC_PROP_SAMPLING, &mode, 4), JPG_OK);
    EXPECT_NE(ojlJpgEncoderAttachStreamInternal(e, six.data(), int32_t(six.size()), 66), JPG_OK);
    ojlJpgEncoderDestroy(e);
}

}  // namespace
}  // namespace lupex::test
