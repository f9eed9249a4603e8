/*
 * Runs a callable on a temporary POSIX thread with a 1 GiB stack while the caller blocks. One job
 * record on the caller's stack carries the work in and a caught exception out; joining before the
 * record is read or goes out of scope keeps it valid for the thread.
 */
#include "Morvane/Sync/SyncMerge/internal/DeepStack.h"

#include <exception>
#include <stdexcept>

#include <pthread.h>

namespace morvane::SyncMerge {
namespace {

// Reserved, not committed: pages are touched only as deep as the recursion goes.
constexpr std::size_t kStackBytes = std::size_t{1} << 30;

struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

void* runJob(void* argument) {
    auto* job = static_cast<Job*>(argument);
    try {
        (*job->work)();
    } catch (...) {
        // An exception leaving a thread's start function would end the process, so it is parked
        // here for the caller.
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void runOnDeepStack(const std::function<void()>& work) {
    Job job{&work, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, runJob, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) throw std::runtime_error("couldn't start a thread for a deeply nested merge");
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace morvane::SyncMerge
