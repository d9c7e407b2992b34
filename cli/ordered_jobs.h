#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace lemvo {

// Computes compute(0) ... compute(count - 1) on `jobs` threads and hands each
// result to deliver(i, result) on the calling thread in the order of i, each
// as soon as it and all before it are done; a finished row never waits for a
// slower one behind it. At most `window` results (at least a few per thread)
// wait for their turn, so the memory stays bounded however long the list,
// and the threads go on past a slow item until that many wait. When deliver returns
// false no further item is started and RunOrdered returns false once the
// threads have finished the items in hand. An exception from compute stops
// the run the same way and is rethrown here. Where the system gives fewer
// threads than asked, the ones it gives do the work.
//
// `compute` runs on several threads at once: it must touch no shared mutable
// state; `deliver` runs on the calling thread only.
template <typename Result, typename Compute, typename Deliver>
bool RunOrdered(std::size_t count, unsigned jobs, std::size_t window, Compute compute,
                Deliver deliver) {
    auto serial = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            if (!deliver(i, compute(i)))
                return false;
        }
        return true;
    };
    jobs = std::max(1u, jobs);
    if (jobs == 1 || count <= 1)
        return serial();
    const std::size_t threads = std::min<std::size_t>(jobs, count);
    window = std::max(window, 4 * threads);
    std::mutex mutex;
    std::condition_variable done;   // a result is in
    std::condition_variable space;  // a result was taken, or the run stops
    std::vector<std::optional<Result>> results(count);
    std::size_t next = 0;       // the next item to start
    std::size_t delivered = 0;  // items handed to deliver; the one waited for
    std::size_t waiting = 0;    // threads waiting for space
    bool stop = false;
    std::exception_ptr failure;

    auto work = [&] {
        while (true) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                ++waiting;
                space.wait(lock,
                           [&] { return stop || next >= count || next < delivered + window; });
                --waiting;
                if (stop || next >= count)
                    return;
                i = next++;
            }
            // The calling thread is woken only for the result it waits for:
            // waking it for every other one would cost a switch each.
            bool wanted = true;
            try {
                Result result = compute(i);
                std::lock_guard lock(mutex);
                results[i] = std::move(result);
                wanted = i == delivered;
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                space.notify_all();
            }
            if (wanted)
                done.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: those started do the work
        }
    }
    if (pool.empty())
        return serial();

    bool complete = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Result> result;
        bool blocked = false;  // a thread waits for the space this result frees
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return results[i].has_value() || failure; });
            if (!results[i]) {
                complete = false;
                break;
            }
            result.swap(results[i]);
            delivered = i + 1;
            blocked = waiting > 0;
        }
        if (blocked)
            space.notify_all();
        if (!deliver(i, std::move(*result))) {
            complete = false;
            break;
        }
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    space.notify_all();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return complete;
}

}  // namespace lemvo
