// The failure report's exact bytes and the exit status that goes with it.

#include <gtest/gtest.h>

#include "run/run_report.hpp"

namespace bramwick {
namespace {

TEST(RunReport, NamesMessageStepAndOperation) {
    struct Case {
        ErrorNumber number;
        Operation operation;
        RunStep step;
        const char* report;
    };
    const Case cases[] = {
        {ErrorNumber::FileNotFound, Operation::OpenForReading, RunStep::LoadSettings,
         "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n"},
        {ErrorNumber::InputPastEndOfFile, Operation::ReadField, RunStep::LoadSettings,
         "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n"},
        {ErrorNumber::PathFileAccessError, Operation::OpenForWriting, RunStep::WritePlainBulletin,
         "\r\nPath/File access error in module BRAMWICK at address 000A:0011\r\n"},
        {ErrorNumber::DiskMediaError, Operation::ExtractFileName, RunStep::ScanCallerLog,
         "\r\nDisk-media error in module BRAMWICK at address 0006:0021\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunReport(RunError(c.number, c.operation), c.step).bytes(), c.report);
    }
}

TEST(RunReport, ExitStatusIsTheErrorNumber) {
    EXPECT_EQ(exitStatus(RunError(ErrorNumber::FileNotFound, Operation::OpenForReading)), 53);
    EXPECT_EQ(exitStatus(RunError(ErrorNumber::PathNotFound, Operation::OpenForWriting)), 76);
    EXPECT_EQ(exitStatus(RunError(ErrorNumber::IllegalFunctionCall, Operation::ReadField)), 5);
}

}  // namespace
}  // namespace bramwick
