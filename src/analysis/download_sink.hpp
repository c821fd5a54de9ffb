#pragma once
// Where the scan's kernel hands the names of the downloads it reads, in the
// order of their fields: the kernel knows fields, not how names are counted.

#include <span>
#include <string_view>

namespace bramwick {

class DownloadSink {
  public:
    // One download of each of `names`, in their order. A view holds only
    // until the call returns, and 16 readable bytes (fieldPadding) follow
    // each name: its words are read at once.
    virtual void recordAll(std::span<const std::string_view> names) = 0;

  protected:
    ~DownloadSink() = default;
};

}  // namespace bramwick
