// The desktop stand-in for the Android log: the default record format on
// standard error, cutting of long records, and the capture hook.
#include "common/test_util.h"

#include <android/log.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Runs f with standard error sent to a file and returns what it wrote.
template <typename F>
std::string CaptureStderr(F f) {
    lupex::test::TempDir dir;
    std::string path = dir / "stderr";
    // Flushing before each switch of descriptor 2 keeps buffered text on its own side: earlier
    // output stays out of the file, and output from f gets into it.
    fflush(stderr);
    // This duplicate keeps the real standard error open, because dup2 below closes whatever
    // descriptor 2 held.
    int saved = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    f();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    auto bytes = lupex::test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The table pins the edge cases: a newline is added only when the text lacks a final one, a null
// tag or text prints as empty, and priority 99 prints as "?".
TEST(LogStandIn, DefaultRecordFormat) {
    struct Case {
        int prio;
        const char* tag;
        const char* text;
        const char* record;
    } cases[] = {
        {ANDROID_LOG_DEBUG, "Lupex", "hello", "D/Lupex: hello\n"},
        {ANDROID_LOG_DEBUG, "Lupex", "OTV_Init \n", "D/Lupex: OTV_Init \n"},  // no second newline
        {ANDROID_LOG_DEBUG, "Lupex", "a\nb", "D/Lupex: a\nb\n"},              // one record
        {ANDROID_LOG_DEBUG, "Lupex", "", "D/Lupex: \n"},
        {ANDROID_LOG_INFO, "T", "x", "I/T: x\n"},
        {ANDROID_LOG_ERROR, nullptr, nullptr, "E/: \n"},
        {99, "T", "x", "?/T: x\n"},
    };
    for (auto& c : cases) {
        int n = -1;
        std::string out = CaptureStderr([&] { n = __android_log_write(c.prio, c.tag, c.text); });
        EXPECT_EQ(out, c.record);
        // The result counts the message alone, without prefix or added newline: "hello" gives 5,
        // "OTV_Init \n" gives 10 and null text gives 0.
        EXPECT_EQ(n, c.text ? int(strlen(c.text)) : 0);
    }
    std::string out = CaptureStderr([] {
        __android_log_print(ANDROID_LOG_DEBUG, "Lupex", "error : MdBitmapLoad fail %d", 4);
        __android_log_print(ANDROID_LOG_DEBUG, "Lupex", "Lupex Version = %s ;\nCopyRight = %s", "v",
                            "c");
    });
    EXPECT_EQ(
        out, "D/Lupex: error : MdBitmapLoad fail 4\nD/Lupex: Lupex Version = v ;\nCopyRight = c\n");
}

TEST(LogStandIn, LongRecordsAreCut) {
    std::string text(10000, 'x');
    int n = 0;
    std::string out = CaptureStderr(
        [&] { n = __android_log_print(ANDROID_LOG_DEBUG, "Lupex", "%s", text.c_str()); });
    // The limit applies to the message, so the full record is 9 prefix bytes + 4068 + 1 newline =
    // 4078.
    EXPECT_EQ(n, 4068);
    EXPECT_EQ(out, "D/Lupex: " + std::string(4068, 'x') + "\n");
}

// The strings own copies, so a record stays valid after the hook returns.
struct Captured {
    int prio;
    std::string tag, text;
};

TEST(LogStandIn, CaptureHookTakesEveryRecord) {
    std::vector<Captured> seen;
    // A lambda without captures converts to a plain function pointer, so the vector travels
    // through the user pointer.
    lupexlog_set_sink(
        [](int prio, const char* tag, const char* text, void* user) {
            static_cast<std::vector<Captured>*>(user)->push_back({prio, tag, text});
        },
        &seen);
    std::string out = CaptureStderr([] {
        __android_log_print(ANDROID_LOG_DEBUG, "Lupex", "MMemFree gOffscreens[%d]", 3);
        __android_log_write(ANDROID_LOG_WARN, "Other", "line\n");
    });
    // Removing the hook before the assertions matters: a failed ASSERT_EQ returns at once and
    // would leave the hook pointing at the destroyed vector.
    lupexlog_set_sink(nullptr, nullptr);
    EXPECT_EQ(out, "");  // nothing on standard error while the hook is installed
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].prio, ANDROID_LOG_DEBUG);
    EXPECT_EQ(seen[0].tag, "Lupex");
    EXPECT_EQ(seen[0].text, "MMemFree gOffscreens[3]");
    EXPECT_EQ(seen[1].text, "line\n");  // the message byte for byte
    out = CaptureStderr([] { __android_log_print(ANDROID_LOG_DEBUG, "Lupex", "back"); });
    EXPECT_EQ(out, "D/Lupex: back\n");
}

}  // namespace
