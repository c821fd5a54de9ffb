/*
 * Checks how a Windows error code, together with the operation that met it, becomes the number a
 * run reports. A table of pairs goes straight through errorNumberFor, so no disk fault or refused
 * file has to be staged. A second test sends one pair through raiseSystemError and catches the
 * result with raisedBy, to see that the RunError carries the mapped number and the operation as
 * well. The table covers the rules; the raise only has to show that it applies them and loses
 * nothing on the way.
 */
#include "platform/windows/windows_error_mapping.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/windows_api.hpp"
#include "support/raised_by.hpp"

namespace bramwick {
namespace {

// Error and operation are looked up together, since the code alone does not settle the number:
// ERROR_DISK_FULL is DiskFull from WriteBlock but TooManyFiles from OpenForWriting.
struct MappingCase {
    DWORD error;
    Operation operation;
    ErrorNumber expected;
};

TEST(WindowsErrorMapping, GivesEachErrorItsNumberForTheOperation) {
    using enum Operation;
    using E = ErrorNumber;
    // Each row is checked by itself, so the order only groups them for the reader. A change to the
    // rule for one code has to be weighed for every operation: ERROR_INVALID_PARAMETER is
    // FileNotFound when opening for reading, TooManyFiles when opening for writing, and
    // PathFileAccessError in its other rows.
    const std::vector<MappingCase> cases = {
        // Refused access: a read-only file, a folder, a replacement refused.
        {ERROR_ACCESS_DENIED, OpenForReading, E::PathFileAccessError},
        {ERROR_ACCESS_DENIED, OpenForWriting, E::PathFileAccessError},
        {ERROR_ACCESS_DENIED, WriteBlock, E::PathFileAccessError},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, ReplaceFile, E::PathFileAccessError},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, ReplaceFile, E::PathFileAccessError},
        // Sharing and lock conflicts, and a write-protected disk.
        {ERROR_SHARING_VIOLATION, OpenForReading, E::PermissionDenied},
        {ERROR_SHARING_VIOLATION, OpenForWriting, E::PermissionDenied},
        {ERROR_SHARING_VIOLATION, ReplaceFile, E::PermissionDenied},
        {ERROR_LOCK_VIOLATION, ReadBlock, E::PermissionDenied},
        {ERROR_LOCK_VIOLATION, WriteBlock, E::PermissionDenied},
        {ERROR_LOCK_VIOLATION, OpenForWriting, E::PermissionDenied},
        {ERROR_WRITE_PROTECT, WriteBlock, E::PermissionDenied},
        {ERROR_WRITE_PROTECT, OpenForWriting, E::PermissionDenied},
        // Names and handles.
        {ERROR_FILENAME_EXCED_RANGE, OpenForReading, E::BadFileName},
        {ERROR_INVALID_NAME, OpenForWriting, E::BadFileName},
        {ERROR_TOO_MANY_OPEN_FILES, OpenForReading, E::TooManyFiles},
        {ERROR_TOO_MANY_OPEN_FILES, OpenForWriting, E::TooManyFiles},
        {ERROR_TOO_MANY_OPEN_FILES, ReplaceFile, E::TooManyFiles},
        {ERROR_TOO_MANY_OPEN_FILES, ReadBlock, E::PathFileAccessError},
        {ERROR_TOO_MANY_OPEN_FILES, CloseOutput, E::PathFileAccessError},
        {ERROR_NOT_ENOUGH_MEMORY, OpenForReading, E::OutOfMemory},
        {ERROR_OUTOFMEMORY, WriteBlock, E::OutOfMemory},
        // Disk faults: a fault while writing is a device fault.
        {ERROR_IO_DEVICE, OpenForReading, E::DeviceIoError},
        {ERROR_IO_DEVICE, ReadBlock, E::DeviceIoError},
        {ERROR_IO_DEVICE, WriteBlock, E::DeviceFault},
        {ERROR_IO_DEVICE, CloseOutput, E::DeviceFault},
        {ERROR_WRITE_FAULT, WriteBlock, E::DeviceFault},
        {ERROR_READ_FAULT, ReadBlock, E::DeviceIoError},
        {ERROR_CRC, ReadBlock, E::DeviceIoError},
        {ERROR_SECTOR_NOT_FOUND, ReadBlock, E::DeviceIoError},
        {ERROR_GEN_FAILURE, OpenForWriting, E::DeviceIoError},
        {ERROR_NOT_READY, ReadBlock, E::DiskNotReady},
        {ERROR_NO_MEDIA_IN_DRIVE, OpenForReading, E::DiskNotReady},
        {ERROR_NOT_DOS_DISK, OpenForReading, E::DiskMediaError},
        {ERROR_UNRECOGNIZED_MEDIA, OpenForWriting, E::DiskMediaError},
        {ERROR_INVALID_DRIVE, OpenForReading, E::DeviceUnavailable},
        {ERROR_BAD_NETPATH, OpenForWriting, E::DeviceUnavailable},
        // No room: for the bytes a full disk, for a new entry a full folder.
        {ERROR_DISK_FULL, WriteBlock, E::DiskFull},
        {ERROR_HANDLE_DISK_FULL, WriteBlock, E::DiskFull},
        {ERROR_DISK_FULL, CloseOutput, E::DiskFull},
        {1295 /* disk quota exceeded */, WriteBlock, E::DiskFull},
        {ERROR_DISK_FULL, OpenForWriting, E::TooManyFiles},
        {ERROR_DISK_FULL, ReplaceFile, E::TooManyFiles},
        {ERROR_CANNOT_MAKE, OpenForWriting, E::TooManyFiles},
        // A missing entry: Windows tells the file from a folder on its path.
        {ERROR_FILE_NOT_FOUND, OpenForReading, E::FileNotFound},
        {ERROR_PATH_NOT_FOUND, OpenForReading, E::PathNotFound},
        {ERROR_DIRECTORY, OpenForReading, E::PathNotFound},
        {ERROR_FILE_NOT_FOUND, OpenForWriting, E::PathNotFound},
        {ERROR_PATH_NOT_FOUND, OpenForWriting, E::PathNotFound},
        {ERROR_FILE_NOT_FOUND, WriteBlock, E::PathFileAccessError},
        // Everything else.
        {ERROR_INVALID_PARAMETER, OpenForReading, E::FileNotFound},
        {ERROR_INVALID_PARAMETER, ReadBlock, E::PathFileAccessError},
        {ERROR_INVALID_PARAMETER, CloseInput, E::PathFileAccessError},
        {ERROR_INVALID_PARAMETER, OpenForWriting, E::TooManyFiles},
        {ERROR_INVALID_PARAMETER, WriteBlock, E::PathFileAccessError},
        {ERROR_INVALID_HANDLE, CloseOutput, E::PathFileAccessError},
        {ERROR_INVALID_PARAMETER, ReplaceFile, E::PathFileAccessError},
    };
    for (const MappingCase& c : cases) {
        // EXPECT rather than ASSERT, so that one wrong row does not hide those after it. The
        // message gives the raw code and the operation's value, as the loop would otherwise not
        // tell which row failed.
        EXPECT_EQ(errorNumberFor(c.error, c.operation), c.expected)
            << "error " << c.error << " in operation " << static_cast<int>(c.operation);
    }
}

TEST(WindowsErrorMapping, RaisesTheNumberWithTheFailingOperation) {
    // A pair whose number depends on the operation: had the raise mapped the code as for
    // OpenForWriting, the number would be TooManyFiles.
    const std::optional<RunError> raised =
        testing::raisedBy([] { raiseSystemError(ERROR_DISK_FULL, Operation::WriteBlock); });
    // This has to be ASSERT, because the lines below dereference the optional, which is empty when
    // nothing was raised.
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->number(), ErrorNumber::DiskFull);
    EXPECT_EQ(raised->operation(), Operation::WriteBlock);
}

}  // namespace
}  // namespace bramwick
