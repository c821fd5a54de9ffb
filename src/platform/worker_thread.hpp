#pragma once
// A thread for work that runs beside the main one. It takes none of the
// process's signals, so that what they do (the terminal restored, the
// display told to refresh) happens on the thread that owns the screen.

#include <functional>
#include <thread>

namespace bramwick {

// Raises std::system_error when the system has no thread to give (a user
// at its process limit); the caller's signal mask is as it was either way.
std::thread startWorkerThread(std::function<void()> work);

// The processors this process may run on (at least 1): fewer than the
// machine has when it is bound to some of them.
unsigned usableProcessors();

}  // namespace bramwick
