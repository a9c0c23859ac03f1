/*
 * Queues every job but the first for detached threads shared by the whole process, runs the first
 * on the caller's thread, then waits for the rest. Each call has its own Batch, which counts
 * unfinished jobs and keeps one failure. The queue and each batch have separate mutexes.
 */
#include "platform/xbase/run_together.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::xbase {
namespace {

struct Batch {
    std::mutex mutex;
    std::condition_variable done;
    int open = 0;
    Status result;
};

struct Task {
    const std::function<Status()>* job;
    Batch* batch;
};

// Threads that wait for tasks; they live as long as the process (detached, never joined, so
// that no destructor order at exit matters).
class Helpers {
public:
    static Helpers& instance() {
        static Helpers* helpers = new Helpers;  // never destroyed: the threads may still wait on it
        return *helpers;
    }

    void post(Task task, int wanted) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Threads are added, never removed: 6 jobs want 5 helpers but get 3, and the remaining
        // tasks wait in the queue.
        while (started_ < wanted && started_ < kMaxHelpers) {
            std::thread([this] { loop(); }).detach();
            ++started_;
        }
        queue_.push_back(task);
        ready_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            Task task{};
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                task = queue_.front();
                queue_.pop_front();
            }
            Status st = (*task.job)();
            std::lock_guard<std::mutex> lock(task.batch->mutex);
            if (!st.ok() && task.batch->result.ok()) task.batch->result = st;
            // Notified with the mutex still held: the batch lives on the waiting caller's stack
            // and may be gone once that caller can lock it and see 0.
            if (--task.batch->open == 0) task.batch->done.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> queue_;
    int started_ = 0;
};

}  // namespace

Status runTogether(const std::vector<std::function<Status()>>& jobs) {
    if (jobs.empty()) return Status::success();
    if (jobs.size() == 1) return jobs.front()();
    Batch batch;
    batch.open = static_cast<int>(jobs.size()) - 1;
    const int helpers = static_cast<int>(jobs.size()) - 1;
    for (std::size_t i = 1; i < jobs.size(); ++i) Helpers::instance().post(Task{&jobs[i], &batch}, helpers);
    Status own = jobs.front()();
    std::unique_lock<std::mutex> lock(batch.mutex);
    batch.done.wait(lock, [&] { return batch.open == 0; });
    // The caller's own failure comes first, then whichever queued job reported one earliest,
    // whatever its place in the list.
    return own.ok() ? batch.result : own;
}

}  // namespace platform::xbase
