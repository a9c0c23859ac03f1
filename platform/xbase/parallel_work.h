// Work cut into pieces that run side by side on the cores (internal). A tag build sits idle on
// every other core otherwise.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace platform::xbase::parallel {

// The number of threads worth starting for n items of which each should get minPerSlice.
inline std::size_t sliceCount(std::size_t n, std::size_t minPerSlice) {
    // Asked once: the C library reads it from /sys at each call.
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(n / std::max<std::size_t>(minPerSlice, 1), 1, std::min<std::size_t>(cores, 16));
}

// Runs fn(s) for s in [0, slices), the first on this thread.
template <class F>
void runSlices(std::size_t slices, F fn) {
    if (slices < 2) {
        if (slices == 1) fn(std::size_t(0));
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(slices - 1);
    for (std::size_t s = 1; s < slices; ++s) threads.emplace_back([&fn, s] { fn(s); });
    fn(std::size_t(0));
    for (std::thread& t : threads) t.join();
}

// Runs fn(from, to) over [0, n) in up to one slice per core; small inputs stay on this thread.
template <class F>
void slices(std::size_t n, std::size_t minPerSlice, F fn) {
    const std::size_t count = sliceCount(n, minPerSlice);
    runSlices(count, [&](std::size_t s) { fn(n * s / count, n * (s + 1) / count); });
}

// Runs fn(task) for every task in [0, count) on up to `threads` threads, each taking the next
// task when it is done with one (pieces of uneven size keep every core busy).
template <class F>
void tasks(std::size_t count, std::size_t threads, F fn) {
    std::atomic<std::size_t> next{0};
    runSlices(std::min(threads, count), [&](std::size_t) {
        for (std::size_t t; (t = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(t);
    });
}

}  // namespace platform::xbase::parallel
