/*
 * Checks how a POSIX errno value becomes the error number a run reports. The number depends on the
 * pair of errno and failing operation, so a table of such pairs goes through errorNumberFor, which
 * only returns the number. A second test goes through raiseSystemError, which throws, and checks
 * that the RunError carries both the number and the operation. No file is touched: the errno
 * values are passed in as plain arguments.
 */
#include "platform/posix/posix_error_mapping.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace bramwick {
namespace {

struct MappingCase {
    int error;
    Operation operation;
    // What errorNumberFor must return for this error in this operation; the same error may stand
    // in several rows with different numbers.
    ErrorNumber expected;
};

TEST(ErrorMapping, GivesEachErrorItsNumberForTheOperation) {
    using enum Operation;
    using E = ErrorNumber;
    // The operation decides as much as the error does: ENOSPC gives DiskFull for WriteBlock but
    // TooManyFiles for OpenForWriting, and EMFILE gives TooManyFiles for an opening but, for
    // ReadBlock, the same PathFileAccessError as EINVAL. ENOMEDIUM and EMEDIUMTYPE are Linux's own
    // errno names, so the table compiles only where they are defined.
    const std::vector<MappingCase> cases = {
        // Refused access.
        {EACCES, OpenForReading, E::PathFileAccessError},
        {EPERM, OpenForReading, E::PathFileAccessError},
        {EACCES, OpenForWriting, E::PathFileAccessError},
        {EACCES, WriteBlock, E::PathFileAccessError},
        {EISDIR, ReadBlock, E::PathFileAccessError},
        {EISDIR, OpenForWriting, E::PathFileAccessError},
        // Sharing and lock conflicts, and a write-protected disk.
        {EAGAIN, OpenForReading, E::PermissionDenied},
        {EWOULDBLOCK, ReadBlock, E::PermissionDenied},
        {EBUSY, OpenForWriting, E::PermissionDenied},
        {ETXTBSY, OpenForWriting, E::PermissionDenied},
        {EROFS, OpenForWriting, E::PermissionDenied},
        {EROFS, WriteBlock, E::PermissionDenied},
        {EROFS, ReplaceFile, E::PermissionDenied},
        // Names and handles.
        {ENAMETOOLONG, OpenForReading, E::BadFileName},
        {ENAMETOOLONG, OpenForWriting, E::BadFileName},
        {EMFILE, OpenForReading, E::TooManyFiles},
        {ENFILE, OpenForWriting, E::TooManyFiles},
        {EMFILE, ReplaceFile, E::TooManyFiles},
        {EMFILE, ReadBlock, E::PathFileAccessError},
        {ENFILE, WriteBlock, E::PathFileAccessError},
        {EMFILE, CloseOutput, E::PathFileAccessError},
        {ENOMEM, OpenForReading, E::OutOfMemory},
        {ENOMEM, WriteBlock, E::OutOfMemory},
        // Disk faults: a fault while writing is a device fault.
        {EIO, OpenForReading, E::DeviceIoError},
        {EIO, ReadBlock, E::DeviceIoError},
        {EIO, CloseInput, E::DeviceIoError},
        {EIO, OpenForWriting, E::DeviceIoError},
        {EIO, WriteBlock, E::DeviceFault},
        {EIO, CloseOutput, E::DeviceFault},
        {ENOMEDIUM, ReadBlock, E::DiskNotReady},
        {ENOMEDIUM, OpenForWriting, E::DiskNotReady},
        {EMEDIUMTYPE, OpenForReading, E::DiskMediaError},
        {ENXIO, OpenForReading, E::DeviceUnavailable},
        {ENODEV, OpenForWriting, E::DeviceUnavailable},
        // No room: for the bytes a full disk, for a new entry a full folder.
        {ENOSPC, WriteBlock, E::DiskFull},
        {ENOSPC, CloseOutput, E::DiskFull},
        {EDQUOT, WriteBlock, E::DiskFull},
        {ENOSPC, OpenForWriting, E::TooManyFiles},
        {ENOSPC, ReplaceFile, E::TooManyFiles},
        // A file as large as the file-size limit allows: the room is used up.
        {EFBIG, WriteBlock, E::DiskFull},
        {EFBIG, CloseOutput, E::DiskFull},
        // A missing entry: the file when reading, a folder when creating.
        {ENOENT, OpenForReading, E::FileNotFound},
        {ENOENT, OpenForWriting, E::PathNotFound},
        {ENOTDIR, OpenForWriting, E::PathNotFound},
        // Everything else.
        {ELOOP, OpenForReading, E::FileNotFound},
        {EINVAL, ReadBlock, E::PathFileAccessError},
        {EINVAL, CloseInput, E::PathFileAccessError},
        {EINVAL, OpenForWriting, E::TooManyFiles},
        {EINVAL, WriteBlock, E::PathFileAccessError},
        {EINVAL, CloseOutput, E::PathFileAccessError},
        {EINVAL, ReplaceFile, E::PathFileAccessError},
    };
    for (const MappingCase& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong row. The
        // message names the row, since all rows fail at this same place.
        EXPECT_EQ(errorNumberFor(c.error, c.operation), c.expected)
            << std::strerror(c.error) << " in operation " << static_cast<int>(c.operation);
    }
}

TEST(ErrorMapping, RaisesTheNumberWithTheFailingOperation) {
    try {
        raiseSystemError(ENOSPC, Operation::WriteBlock);
        // Reached only if the call returns; without it, a call that raised nothing would pass the
        // test unnoticed.
        FAIL() << "nothing raised";
    } catch (const RunError& error) {
        // DiskFull is also what the table expects for ENOSPC in WriteBlock, so both ways to the
        // number must agree.
        EXPECT_EQ(error.number(), ErrorNumber::DiskFull);
        EXPECT_EQ(error.operation(), Operation::WriteBlock);
    }
}

}  // namespace
}  // namespace bramwick
