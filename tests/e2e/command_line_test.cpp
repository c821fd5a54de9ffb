// The arguments the program answers instead of running, and the ones it ignores.

#include <gtest/gtest.h>

#include <string>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

TEST(CommandLine, HelpPrintsUsageWithoutRunning) {
    for (const char* argument : {"--help", "-h", "/?"}) {
        TempFolder empty;  // no bramwick.cfg: a run would fail
        const BinaryResult result = runBinary(empty.path(), {argument});
        EXPECT_EQ(result.exitStatus, 0) << argument;
        EXPECT_EQ(result.standardOutput.rfind("Usage: bramwick\n", 0), 0u) << argument;
        EXPECT_NE(result.standardOutput.find("bramwick.cfg"), std::string::npos) << argument;
        EXPECT_NE(result.standardOutput.find("Exit status"), std::string::npos) << argument;
    }
}

TEST(CommandLine, VersionPrintsOneLine) {
    TempFolder empty;
    const BinaryResult result = runBinary(empty.path(), {"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.rfind("bramwick ", 0), 0u);
    EXPECT_EQ(result.standardOutput.find('\n'), result.standardOutput.size() - 1);
}

TEST(CommandLine, OtherArgumentsAreIgnored) {
    TempFolder empty;
    const BinaryResult result = runBinary(empty.path(), {"callers.log", "-x"});
    EXPECT_EQ(result.standardOutput,
              "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n");
    EXPECT_EQ(result.exitStatus, 53);
}

}  // namespace
}  // namespace bramwick::testing
