#pragma once
// The hidden files that bulletins are written to before they take their
// targets' places, ".<target>.XXXXXX": how they are named, and the list of
// those this process has named, which a signal that ends the process removes
// (a run killed outright leaves its own to the next run: abandoned_files).
//
// A hidden name goes through these states, and is on the list while kept:
//
//     drawn ──its file made or linked──▶ kept ──renamed over the target──▶ placed
//                                         │
//                                         ├──taken away by the run───────▶ removed
//                                         └──taken away by the handler of a signal
//                                            that ends the process
//
// The file is made and its name kept with the signals held off
// (RunSignalsBlocked), so that no signal comes between.

#include <array>
#include <string>
#include <string_view>

#include "platform/posix/run_signals.hpp"

namespace bramwick {

// The name of every hidden file of `target` begins with this.
std::string hiddenNamePrefix(std::string_view target);

// A name drawn for the hidden file of `target`: one a board lists as no DOS
// name, and another at each `attempt`.
std::string hiddenName(std::string_view target, int attempt);

// The list: fixed storage throughout, since a handler may neither allocate
// nor follow a buffer that moves.
class HiddenFiles final : public SignalCleanup {
  public:
    HiddenFiles() = default;
    HiddenFiles(const HiddenFiles&) = delete;
    HiddenFiles& operator=(const HiddenFiles&) = delete;

    // Removes every file whose name is kept, from a handler: unlinkat alone.
    void cleanUp() noexcept override;

  private:
    friend class KeptName;

    // The slot of `name` in `folder`, or -1 when there is no room to keep it.
    int keep(int folder, std::string_view name);
    void forget(int slot);

    struct Entry {
        int folder = -1;  // -1: a free slot
        std::array<char, 256> name{};
    };
    std::array<Entry, 4> entries_{};
};

// The name of a hidden file in `folder`, kept on the list of `files` (where
// there is one and it has room) from the file's making until the file is
// removed or placed. Empty: a file that has no name, or no longer this one.
class KeptName {
  public:
    KeptName() = default;
    // Made with the signals held off since the file's making.
    KeptName(HiddenFiles* files, int folder, std::string name);
    ~KeptName() { remove(); }
    KeptName(KeptName&& other) noexcept;
    KeptName& operator=(KeptName&& other) noexcept;
    KeptName(const KeptName&) = delete;
    KeptName& operator=(const KeptName&) = delete;

    const std::string& name() const { return name_; }
    explicit operator bool() const { return !name_.empty(); }

    // Takes the file away by its name, then the name off the list.
    void remove() noexcept;
    // The file went to its target's name: nothing of it is left to take away.
    void placed() noexcept;

  private:
    void forget() noexcept;

    HiddenFiles* files_ = nullptr;
    int folder_ = -1;
    std::string name_;
    int slot_ = -1;
};

}  // namespace bramwick
