// The tests of refused reads and writes, again as an ordinary user when the
// tests run as root.

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/unprivileged_rerun.hpp"

namespace bramwick::testing {
namespace {

TEST(Unprivileged, FileSystemRefusalsPassAsAnOrdinaryUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: the refusals have been tested as they are";
    }
    expectPassAsOrdinaryUser("*MayNot*");
}

}  // namespace
}  // namespace bramwick::testing
