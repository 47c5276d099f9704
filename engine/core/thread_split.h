// The pattern of a parallel stage: a share of the work runs on a worker thread
// that signals its done event as its last action, and the caller waits for it,
// joins the thread and destroys the event. A share whose event or thread cannot
// be made runs on the calling thread instead: the shares write disjoint areas,
// so the output is the same and nothing waits for a thread that never started.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/otv.h"

namespace lupex::engine {

// While an InlineShares lives on a thread, the shares that thread starts run
// on it instead of on workers of their own: a stage that already runs many
// calls at once keeps each call's splits on the thread that runs it, since
// starting threads for small shares costs more than it gains.
bool SharesRunInline();
class InlineShares {
  public:
    InlineShares();
    ~InlineShares();
    InlineShares(const InlineShares&) = delete;
    InlineShares& operator=(const InlineShares&) = delete;

  private:
    bool previous_;
};

// Test hook: the next `count` calls of otvMEventCreate / otvMThreadCreate fail.
void FailNextCreationsForTesting(int32_t count);

// Adapts a typed thread body to the wrappers' void* signature.
template <class Job, int32_t (*Body)(Job*)>
int32_t ThreadBody(void* job) {
    return Body(static_cast<Job*>(job));
}

template <class Job, int32_t (*Body)(Job*)>
class WorkerShare {
  public:
    // `event` and `thread` are the slots of the stage's record that hold this
    // share's done event and thread while it runs.
    WorkerShare(Job* job, otvMEvent** event, otvMThread* thread)
        : job_(job), event_(event), thread_(thread) {}
    WorkerShare(const WorkerShare&) = delete;
    WorkerShare& operator=(const WorkerShare&) = delete;
    ~WorkerShare() { Finish(); }

    void Start() {
        *event_ = nullptr;
        *thread_ = otvMThread{};
        if (SharesRunInline()) return;
        *event_ = otvMEventCreate(0);
        if (*event_) *thread_ = otvMThreadCreate(&ThreadBody<Job, Body>, job_);
    }

    // Waits for the worker (or runs the share here when it never started),
    // then joins the thread, destroys the event and empties both slots.
    void Finish() {
        if (finished_) return;
        finished_ = true;
        if (thread_->started) {
            otvMEventWait(*event_, -1);
            otvMThreadDestory(*thread_);
        } else {
            Body(job_);
        }
        if (*event_) otvMEventDestroy(*event_);
        *event_ = nullptr;
        *thread_ = otvMThread{};
    }

  private:
    Job* job_;
    otvMEvent** event_;
    otvMThread* thread_;
    bool finished_ = false;
};

// A caller-plus-one-worker split: `part2` on a worker, `part1()` on the caller.
template <class Job, int32_t (*Body)(Job*), class Part1>
void RunTwoWay(Job* part2, otvMEvent** event, Part1&& part1) {
    otvMThread thread{};
    WorkerShare<Job, Body> share(part2, event, &thread);
    share.Start();
    part1();
    share.Finish();
}

// A status word written by a worker and read by the caller after the join.
inline void StoreResult(int32_t& slot, int32_t status) {
    std::atomic_ref<int32_t>(slot).store(status, std::memory_order_relaxed);
}

}  // namespace lupex::engine
