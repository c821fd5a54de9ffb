#pragma once
// A thread for work that runs beside the main one. It takes none of the
// process's signals, so that what they do (the terminal restored, the
// display told to refresh) happens on the thread that owns the screen.

#include <functional>
#include <memory>

namespace bramwick {

class WorkerThread {
  public:
    // Starts `work`, which must raise nothing. Raises std::system_error when
    // the system has no thread to give (a user at its process limit, no room
    // for a stack); the caller's signal mask is as it was either way.
    explicit WorkerThread(std::function<void()> work);
    // Waits for the work to end.
    ~WorkerThread();

    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&&) = delete;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

  private:
    struct Running;
    std::unique_ptr<Running> running_;
};

// The processors this process may run on (at least 1): fewer than the
// machine has when it is bound to some of them.
unsigned usableProcessors();

}  // namespace bramwick
