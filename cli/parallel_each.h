#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lemvo {

// Calls each(0) ... each(count - 1) on up to `jobs` threads, the calling
// thread among them, each index once and in no fixed order; returns when all
// are done. Nothing waits for its turn, so many short items keep every thread
// busy. When `each` returns false no further index is started. An exception
// from `each` stops the run the same way and is rethrown here. Where the
// system gives fewer threads than asked, the ones it gives do the work.
//
// `each` runs on several threads at once: what it writes must be its own
// index's or atomic.
template <typename Each>
void RunEach(std::size_t count, unsigned jobs, Each each) {
    const std::size_t threads = std::min<std::size_t>(std::max(1u, jobs), count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            try {
                if (!each(i))
                    stop.store(true, std::memory_order_relaxed);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                stop.store(true, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> pool;
    if (threads > 1)
        pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: those started and this one go on
        }
    }
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace lemvo
