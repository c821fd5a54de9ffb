// The runs that meet refused files, again as an ordinary user when the tests
// run as root.

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"
#include "support/unprivileged_rerun.hpp"

namespace bramwick::testing {
namespace {

TEST(Unprivileged, RunsMeetingRefusedFilesPassAsAnOrdinaryUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: the refused-file runs have run as they are";
    }
    // The build folder may lie where only root can reach (below /root): the
    // runs take a copy of the program from a folder anyone may enter.
    const TempFolder shared;
    namespace fs = std::filesystem;
    const fs::path program = shared.path() / "bramwick";
    fs::copy_file(programPath(), program);
    fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    ASSERT_EQ(setenv("BRAMWICK_PROGRAM", program.c_str(), 1), 0);
    expectPassAsOrdinaryUser("*MayNot*");
    unsetenv("BRAMWICK_PROGRAM");
}

}  // namespace
}  // namespace bramwick::testing
