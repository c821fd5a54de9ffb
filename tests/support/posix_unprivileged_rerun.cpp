/*
 * Runs this same test program again under user and group 65534, limited to the tests of a filter,
 * and expects them to pass there.
 */
#include "support/unprivileged_rerun.hpp"

#include "support/child_process.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace bramwick::testing {

namespace {

// Standard output and error together, so that the report shows everything.
ChildResult rerunAsOrdinaryUser(const std::string& filter) {
    // Resolved here, because the link would name setpriv once that program is running.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return runChild({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self,
                     "--gtest_filter=" + filter, "--gtest_color=no"},
                    {.folder = {}, .errorsToOutput = true});
}

}  // namespace

void expectPassAsOrdinaryUser(const std::string& filter) {
    const ChildResult rerun = rerunAsOrdinaryUser(filter);
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.standardOutput;
    // A run that matched no test, or skipped it, can exit with 0 too, so the report is searched as
    // well.
    EXPECT_NE(rerun.standardOutput.find("[       OK ]"), std::string::npos) << rerun.standardOutput;
    EXPECT_EQ(rerun.standardOutput.find("[  SKIPPED ]"), std::string::npos) << rerun.standardOutput;
}

}  // namespace bramwick::testing
