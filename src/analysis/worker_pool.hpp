#pragma once
// A few threads that run submitted work in the order it came. What a piece of
// work raises reaches whoever waits for it, through its future.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace bramwick {

class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    // Lets the work that has begun finish; work not yet begun is dropped.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads there are: fewer than asked for, or none, when the system
    // had no more to give.
    std::size_t size() const { return threads_.size(); }

    std::future<void> submit(std::function<void()> work);

  private:
    void serve();

    std::mutex mutex_;
    std::condition_variable workArrived_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace bramwick
