// The failure report's exact bytes.

#include <gtest/gtest.h>

#include "run/run_report.hpp"

namespace bramwick {
namespace {

// Builds a RunReport from an error and a step and compares its bytes whole, with the CR LF at both
// ends. The error's number gives the message, the step the first half of the address and the
// operation the second, each as four hex digits: WritePlainBulletin with OpenForWriting gives
// 000A:0011.
TEST(RunReport, NamesMessageStepAndOperation) {
    struct Case {
        ErrorNumber number;
        Operation operation;
        RunStep step;
        const char* report;
    };
    // In each case the two halves differ, so a report that swapped step and operation would fail.
    const Case cases[] = {
        {ErrorNumber::FileNotFound, Operation::OpenForReading, RunStep::LoadSettings,
         "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n"},
        {ErrorNumber::InputPastEndOfFile, Operation::ReadField, RunStep::LoadSettings,
         "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n"},
        {ErrorNumber::PathFileAccessError, Operation::OpenForWriting, RunStep::WritePlainBulletin,
         "\r\nPath/File access error in module BRAMWICK at address 000A:0011\r\n"},
        {ErrorNumber::DiskMediaError, Operation::ReadBlock, RunStep::ScanCallerLog,
         "\r\nDisk-media error in module BRAMWICK at address 0006:0002\r\n"},
        {ErrorNumber::IllegalFunctionCall, Operation::JoinStrings, RunStep::WriteAnsiBulletin,
         "\r\nIllegal function call in module BRAMWICK at address 0008:0022\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunReport(RunError(c.number, c.operation), c.step).bytes(), c.report);
    }
}

}  // namespace
}  // namespace bramwick
