/*
 * Threads started by the constructor loop in serve(), taking tasks from the queue that submit()
 * fills. One mutex guards the queue and the stop flag. The destructor sets the flag, wakes the
 * threads and joins them.
 */
#include "analysis/worker_pool.hpp"

#include <new>
#include <system_error>

#include "platform/worker_thread.hpp"

namespace bramwick {

WorkerPool::WorkerPool(std::size_t threads) {
    // Reserved first, so that push_back cannot reallocate and throw while it holds a running
    // thread, whose destruction would terminate the process.
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            threads_.push_back(startWorkerThread([this] { serve(); }));
        } catch (const std::system_error&) {
            break;  // a system short of threads gets the work done with fewer
        } catch (const std::bad_alloc&) {
            break;  // or short of memory for one
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Destroying a task not yet run gives its future a broken_promise error, so its waiter
        // wakes.
        queue_.clear();
    }
    workArrived_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::future<void> WorkerPool::submit(std::function<void()> work) {
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    workArrived_.notify_one();
    return done;
}

void WorkerPool::serve() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            workArrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run with the mutex released, so other threads can take work meanwhile.
        task();  // what it raises is kept in its future
    }
}

}  // namespace bramwick
