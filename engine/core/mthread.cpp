// Auto-reset events and worker threads over POSIX threads.
#include <atomic>
#include <cstring>

#include "engine/core/otv.h"
#include "engine/core/thread_split.h"

namespace lupex::engine {
namespace {

std::atomic<int32_t> gFailCreations{0};
// Per thread, so an InlineShares scope changes the answer of SharesRunInline only on the thread
// that opened it.
thread_local bool gSharesInline = false;

// Takes one injected failure, when a test asked for some.
bool InjectedFailure() {
    int32_t n = gFailCreations.load(std::memory_order_relaxed);
    while (n > 0) {
        // A failed exchange reloads n, so the loop tests the fresh count again and racing callers
        // cannot take it below zero.
        if (gFailCreations.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
    }
    return false;
}

// pthread wants void* (*)(void*); the start record carries the engine's
// int32 body and its argument onto the new thread, which frees it.
struct ThreadStart {
    otvMThreadProc fn;
    void* arg;
};

void* ThreadMain(void* p) {
    // The record is copied out and freed before the body runs, so nothing is left to release
    // however long the body lasts.
    ThreadStart start = *static_cast<ThreadStart*>(p);
    MMemFree(nullptr, p);
    start.fn(start.arg);
    return nullptr;
}

}  // namespace

bool SharesRunInline() {
    return gSharesInline;
}

// Saving the previous value lets scopes nest: closing an inner one leaves the flag set for the
// outer.
InlineShares::InlineShares() : previous_(gSharesInline) {
    gSharesInline = true;
}

InlineShares::~InlineShares() {
    gSharesInline = previous_;
}

void FailNextCreationsForTesting(int32_t count) {
    gFailCreations.store(count, std::memory_order_relaxed);
}

}  // namespace lupex::engine

using namespace lupex::engine;

otvMEvent* otvMEventCreate(int32_t) {
    if (InjectedFailure()) return nullptr;
    auto* e = static_cast<otvMEvent*>(MMemAlloc(nullptr, sizeof(otvMEvent)));
    if (!e) return nullptr;
    if (pthread_mutex_init(&e->mutex, nullptr) != 0) {
        MMemFree(nullptr, e);
        return nullptr;
    }
    if (pthread_cond_init(&e->cond, nullptr) != 0) {
        pthread_mutex_destroy(&e->mutex);
        MMemFree(nullptr, e);
        return nullptr;
    }
    e->signalled = 0;
    return e;
}

MStatus otvMEventDestroy(otvMEvent* event) {
    if (!event) return MERR_INVALID_PARAM;
    pthread_cond_destroy(&event->cond);
    pthread_mutex_destroy(&event->mutex);
    MMemFree(nullptr, event);
    return MOK;
}

MStatus otvMEventWait(otvMEvent* event, int32_t timeout) {
    if (!event) return MERR_INVALID_PARAM;
    if (pthread_mutex_lock(&event->mutex) != 0) return MERR_FAILED;
    int rc = 0;
    if (timeout == -1) {
        while (!event->signalled && rc == 0) rc = pthread_cond_wait(&event->cond, &event->mutex);
    }
    // Clearing the flag under the mutex lets one waiter through per signal. A signal sent before
    // the wait is kept in the flag, but two such signals count as one.
    event->signalled = 0;
    if (pthread_mutex_unlock(&event->mutex) != 0) rc = 1;
    return rc == 0 ? MOK : MERR_FAILED;
}

MStatus otvMEventSignal(otvMEvent* event) {
    if (!event) return MERR_INVALID_PARAM;
    if (pthread_mutex_lock(&event->mutex) != 0) return MERR_FAILED;
    // Set under the mutex, so a waiter cannot test the old flag and then sleep through this
    // signal.
    event->signalled = 1;
    const int rc = pthread_cond_signal(&event->cond);
    pthread_mutex_unlock(&event->mutex);
    return rc == 0 ? MOK : MERR_FAILED;
}

otvMThread otvMThreadCreate(otvMThreadProc fn, void* arg) {
    otvMThread t;
    // A zeroed handle has started == 0, which is how callers see a failed creation and why
    // otvMThreadExit then skips the join.
    std::memset(&t, 0, sizeof t);
    if (!fn || InjectedFailure()) return t;
    auto* start = static_cast<ThreadStart*>(MMemAlloc(nullptr, sizeof(ThreadStart)));
    if (!start) return t;
    start->fn = fn;
    start->arg = arg;
    // On success the record belongs to ThreadMain; on failure no thread will free it, so it is
    // freed here.
    if (pthread_create(&t.id, nullptr, ThreadMain, start) != 0) {
        MMemFree(nullptr, start);
        std::memset(&t, 0, sizeof t);
        return t;
    }
    t.started = 1;
    return t;
}

// The handle comes by value and its started mark stays set in the caller's copy, so a started
// thread must be passed here or to otvMThreadDestory once only.
int32_t otvMThreadExit(otvMThread thread) {
    if (thread.started) pthread_join(thread.id, nullptr);
    return 0;
}

int32_t otvMThreadDestory(otvMThread thread) {
    return otvMThreadExit(thread);
}
