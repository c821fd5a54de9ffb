/*
 * Draws names for hidden files and unlinks those that are not placed. A KeptName owns one name and
 * enters it in the fixed table of HiddenFiles, which cleanUp() walks from a signal handler. keep()
 * and forget() change that table with the signals held off, so the handler meets no half-written
 * slot. Folder descriptors are borrowed: one must stay open until its name is removed or placed.
 */
#include "platform/posix/hidden_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/hidden_suffix.hpp"

namespace bramwick {

namespace {

// Room for the dot, the separating dot and the suffix within a name of 255 bytes.
constexpr std::size_t maxTargetPart = 200;

}  // namespace

std::string hiddenNamePrefix(std::string_view target) {
    std::string prefix(".");
    // At most 202 bytes with both dots. Targets alike in their first 200 bytes share a prefix.
    prefix += target.substr(0, maxTargetPart);
    prefix += '.';
    return prefix;
}

// A name that begins with a dot is no DOS name, so no board lists it. O_EXCL
// (or linkat) makes the name ours.
std::string hiddenName(std::string_view target, int attempt) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string name = hiddenNamePrefix(target);
    name += hiddenSuffix(static_cast<std::uint64_t>(now) ^
                         (static_cast<std::uint64_t>(getpid()) << 32) ^
                         static_cast<std::uint64_t>(attempt));
    return name;
}

void HiddenFiles::cleanUp() noexcept {
    for (Entry& entry : entries_) {
        if (entry.folder >= 0) {
            ::unlinkat(entry.folder, entry.name.data(), 0);
            entry.folder = -1;
        }
    }
}

int HiddenFiles::keep(int folder, std::string_view name) {
    const RunSignalsBlocked blocked;
    for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
        Entry& entry = entries_[slot];
        // A name of 255 bytes is the longest that fits, leaving the last byte for the NUL.
        if (entry.folder < 0 && name.size() < entry.name.size()) {
            std::copy(name.begin(), name.end(), entry.name.begin());
            entry.name[name.size()] = '\0';
            entry.folder = folder;
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void HiddenFiles::forget(int slot) {
    if (slot < 0 || slot >= static_cast<int>(entries_.size())) {
        return;
    }
    const RunSignalsBlocked blocked;
    entries_[static_cast<std::size_t>(slot)].folder = -1;
}

KeptName::KeptName(HiddenFiles* files, int folder, std::string name)
    : files_(files), folder_(folder), name_(std::move(name)) {
    if (files_ != nullptr) {
        // With no room the slot is -1: remove() still unlinks the file, but cleanUp() does not
        // know of it.
        slot_ = files_->keep(folder_, name_);
    }
}

KeptName::KeptName(KeptName&& other) noexcept
    : files_(std::exchange(other.files_, nullptr)),
      folder_(std::exchange(other.folder_, -1)),
      name_(std::exchange(other.name_, {})),
      slot_(std::exchange(other.slot_, -1)) {}

KeptName& KeptName::operator=(KeptName&& other) noexcept {
    if (this != &other) {
        // The file held until now is unlinked first, or it would stay behind with its name lost.
        remove();
        files_ = std::exchange(other.files_, nullptr);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::exchange(other.name_, {});
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

// Removed before it is forgotten: a signal in between removes nothing more.
void KeptName::remove() noexcept {
    if (!name_.empty()) {
        ::unlinkat(folder_, name_.c_str(), 0);
    }
    forget();
}

void KeptName::placed() noexcept {
    // Clearing the name keeps the destructor from unlinking it.
    forget();
}

void KeptName::forget() noexcept {
    if (files_ != nullptr) {
        files_->forget(slot_);
    }
    // A freed slot may go to another name, so a second call must not reach the list again.
    files_ = nullptr;
    folder_ = -1;
    name_.clear();
    slot_ = -1;
}

}  // namespace bramwick
