#pragma once
// Bytes to standard output and standard error, unchanged and unbuffered by
// the caller's view: they have left the process when a write returns.

#include <string_view>

namespace bramwick {

class StandardStreams {
  public:
    virtual ~StandardStreams() = default;

    // The screen and the report: a write that fails is given up quietly, as
    // nobody is left to tell that the screen's output is gone.
    virtual void writeOutput(std::string_view bytes) = 0;
    // What a listing run, the usage or the version prints, the product: a
    // write that fails raises its RunError instead.
    virtual void writeListing(std::string_view bytes) = 0;
    // The lines that say more of a failure, or of a command line that is
    // refused.
    virtual void writeError(std::string_view bytes) = 0;
};

}  // namespace bramwick
