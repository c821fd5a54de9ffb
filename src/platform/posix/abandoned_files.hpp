#pragma once
// The new files of bulletins that runs killed outright (SIGKILL, a machine
// that went down) left in a bulletin's folder: ".<target>.XXXXXX", named
// only for the moment of the rename where the file system makes unnamed
// files, and for all the writing where it does not (hidden_files.hpp).

#include <string_view>

namespace bramwick {

// Locks `file`, a new file being written, for as long as it is open, so that
// no other run takes it for abandoned. Best effort.
void markInUse(int file);

// Removes from `folder` the abandoned new files of `target`: plain files of
// this user, named as such a file is, that no run holds (markInUse) and that
// nothing has written for a few seconds (a run may be between making its
// file and locking it). Best effort: a file that cannot be looked at stays.
void removeAbandonedFiles(int folder, std::string_view target);

}  // namespace bramwick
