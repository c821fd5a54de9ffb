#pragma once
// A failure that ends the run: an error number from the message table and the
// operation that failed. The platform layer maps the operating system's errors
// to these numbers, so the type lives at the bottom of the layers.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

namespace bramwick {

enum class ErrorNumber : std::uint8_t {
    IllegalFunctionCall = 5,
    OutOfMemory = 7,
    OutOfStringSpace = 14,
    DeviceFault = 25,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    DeviceIoError = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// The operation that failed; its code is the second half of the report's
// location, so each one has a fixed number that a sysop can look up.
enum class Operation : std::uint16_t {
    Unknown = 0x0000,
    OpenForReading = 0x0001,
    ReadBlock = 0x0002,
    CloseInput = 0x0003,
    ReadField = 0x0004,
    OpenForWriting = 0x0011,
    WriteBlock = 0x0012,
    CloseOutput = 0x0013,
    ReplaceFile = 0x0014,
    // Two strings joined past the string limit (a folder and a file name).
    JoinStrings = 0x0022,
    // Memory that the step asked for and did not get, in whatever it was doing.
    AllocateMemory = 0x0030,
};

// The message text of an error number, exactly as the report prints it.
std::string_view errorMessage(ErrorNumber number);

// What the report leaves out and the line on standard error tells: why the
// failure came, beyond its number.
enum class FailureCause : std::uint8_t {
    None,
    SystemError,      // the platform's own code says why
    MissingDrive,     // a drive letter with nothing behind it
    OthersLink,       // a symbolic link of a user neither the process's nor root
    LineFeedsOnly,    // a file whose lines end in LF alone, where CR LF are needed
    PastStringLimit,  // a string longer than 32,767 bytes
    TooFewFields,     // a file that ended before a field asked of it, after count()
    ShrankWhileRead,  // a file that became shorter while it was read (rotated, truncated)
    HeldOpen,         // another program held the file, open or locked, past the wait for it
};

class RunError : public std::exception {
  public:
    RunError(ErrorNumber number, Operation operation) : number_(number), operation_(operation) {}
    RunError(ErrorNumber number, Operation operation, FailureCause cause)
        : number_(number), operation_(operation), cause_(cause) {}
    // A cause that counts something: the fields that a file held.
    RunError(ErrorNumber number, Operation operation, FailureCause cause, std::size_t count)
        : number_(number), operation_(operation), cause_(cause), count_(count) {}
    // The platform's error code (errno, or GetLastError() on Windows).
    RunError(ErrorNumber number, Operation operation, long systemError)
        : number_(number),
          operation_(operation),
          cause_(FailureCause::SystemError),
          systemError_(systemError) {}

    ErrorNumber number() const { return number_; }
    Operation operation() const { return operation_; }
    FailureCause cause() const { return cause_; }
    long systemError() const { return systemError_; }
    std::size_t count() const { return count_; }
    const char* what() const noexcept override;

  private:
    ErrorNumber number_;
    Operation operation_;
    FailureCause cause_ = FailureCause::None;
    long systemError_ = 0;
    std::size_t count_ = 0;
};

}  // namespace bramwick
