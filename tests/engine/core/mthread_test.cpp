// Auto-reset events and worker threads; the split pattern runs a share on the
// caller when its event or thread cannot be made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/otv.h"
#include "engine/core/thread_split.h"

namespace {

struct WaitJob {
    otvMEvent* event;
    std::atomic<int> stage{0};
};

int32_t WaitTwice(void* p) {
    auto* j = static_cast<WaitJob*>(p);
    otvMEventWait(j->event, -1);
    j->stage = 1;
    otvMEventWait(j->event, -1);
    j->stage = 2;
    return 0;
}

TEST(Event, SignalReleasesExactlyOneWait) {
    otvMEvent* e = otvMEventCreate(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(otvMEventSignal(e), MOK);
    ASSERT_EQ(otvMEventSignal(e), MOK);  // absorbed by the first
    WaitJob job{e};
    otvMThread t = otvMThreadCreate(WaitTwice, &job);
    ASSERT_TRUE(t.started);
    while (job.stage.load() < 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(job.stage.load(), 1);  // the second wait blocks
    otvMEventSignal(e);
    otvMThreadExit(t);
    EXPECT_EQ(job.stage.load(), 2);
    EXPECT_EQ(otvMEventDestroy(e), MOK);
}

TEST(Event, ZeroTimeoutOnlyClearsAPendingSignal) {
    otvMEvent* e = otvMEventCreate(0);
    EXPECT_EQ(otvMEventWait(e, 0), MOK);
    otvMEventSignal(e);
    EXPECT_EQ(otvMEventWait(e, 0), MOK);
    EXPECT_EQ(e->signalled, 0);
    otvMEventDestroy(e);
}

TEST(Event, NullArgumentsAreRefused) {
    EXPECT_EQ(otvMEventDestroy(nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(otvMEventWait(nullptr, -1), MERR_INVALID_PARAM);
    EXPECT_EQ(otvMEventSignal(nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(otvMThreadExit(otvMThread{}), 0);
    EXPECT_EQ(otvMThreadDestory(otvMThread{}), 0);
    EXPECT_FALSE(otvMThreadCreate(nullptr, nullptr).started);
}

struct CountJob {
    otvMEvent* event = nullptr;
    int* out;
    int value;
};

int32_t WriteAndSignal(CountJob* j) {
    *j->out = j->value;
    otvMEventSignal(j->event);
    return 0;
}

// Every combination of failing event and thread creation still runs both
// shares exactly once and returns.
TEST(TwoWaySplit, AShareThatCannotStartRunsOnTheCaller) {
    for (int failures = 0; failures <= 2; ++failures) {
        int a = 0, b = 0;
        CountJob job{nullptr, &b, 7};
        lupex::engine::FailNextCreationsForTesting(failures);
        lupex::engine::RunTwoWay<CountJob, WriteAndSignal>(&job, &job.event, [&] { a = 3; });
        lupex::engine::FailNextCreationsForTesting(0);
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 7) << failures << " failed creations";
        EXPECT_EQ(job.event, nullptr);
    }
}

}  // namespace
