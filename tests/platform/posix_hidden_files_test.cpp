// The list of hidden files that a signal ending the process takes away: the
// files whose names are kept go, placed and removed ones are off the list,
// and a name that finds no room is left to its KeptName alone.

#include "platform/posix/hidden_files.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/posix/unique_fd.hpp"
#include "support/temp_folder.hpp"

namespace bramwick {
namespace {

TEST(HiddenFiles, TheCleanupTakesAwayTheKeptFilesAlone) {
    testing::TempFolder board;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
        board.write(name, "bytes");
    }
    const UniqueFd folder(open(board.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    HiddenFiles files;
    {
        KeptName placed(&files, folder.get(), "a");
        KeptName removed(&files, folder.get(), "b");
        const KeptName c(&files, folder.get(), "c");
        const KeptName d(&files, folder.get(), "d");
        placed.placed();
        removed.remove();
        const KeptName e(&files, folder.get(), "e");
        const KeptName f(&files, folder.get(), "f");
        const KeptName noRoom(&files, folder.get(), "g");
        EXPECT_EQ(testing::entryNames(board.path()),
                  (std::set<std::string>{"a", "c", "d", "e", "f", "g"}));

        files.cleanUp();
        EXPECT_EQ(testing::entryNames(board.path()), (std::set<std::string>{"a", "g"}));
    }
    EXPECT_EQ(testing::entryNames(board.path()), std::set<std::string>{"a"})
        << "a name without room on the list is still taken away by its KeptName";
}

}  // namespace
}  // namespace bramwick
