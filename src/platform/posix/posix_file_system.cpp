/*
 * Opens files named by DOS paths and spells such paths out in POSIX form. Reading tries the path
 * as written first, then the name that resolvePath() finds, and hands the checked descriptor to a
 * PosixReadableFile. Writing finds its target once and offers it to a PosixReplacingFile, then to
 * an InPlaceFile if the folder takes no new file.
 */
#include "platform/posix/posix_file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor_calls.hpp"
#include "platform/posix/dos_path_resolution.hpp"
#include "platform/posix/in_place_file.hpp"
#include "platform/posix/posix_error_mapping.hpp"
#include "platform/posix/posix_readable_file.hpp"
#include "platform/posix/posix_replacing_file.hpp"
#include "platform/posix/posix_write_target.hpp"
#include "platform/posix/unique_fd.hpp"

namespace bramwick {

namespace {

// O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal of the process;
// O_CLOEXEC keeps the descriptor out of programs it executes.
constexpr int readFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

UniqueFd openRetrying(int folder, const char* name) {
    return UniqueFd(retryOnInterrupt([&] { return openat(folder, name, readFlags); }));
}

}  // namespace

std::unique_ptr<ReadableFile> PosixFileSystem::openForReading(std::string_view dosPath) {
    constexpr Operation operation = Operation::OpenForReading;
    const PosixDosPath path = checkPosixPath(dosPath, operation);

    // Stays empty when the path has no name part, which sends it straight to resolvePath().
    UniqueFd fd;
    if (!path.path.name.empty()) {
        fd = openRetrying(path.start.fd(), path.directPath().c_str());
        // Only a name missing as written needs the folders looked through.
        if (!fd && errno != ENOENT && errno != ENOTDIR) {
            raiseSystemError(errno, operation);
        }
    }
    if (!fd) {
        const ResolvedPath resolved = resolvePath(path, operation);
        if (resolved.name.empty()) {
            throw RunError(ErrorNumber::PathFileAccessError, operation, long{EISDIR});
        }
        if (!resolved.exists) {
            throw RunError(ErrorNumber::FileNotFound, operation, long{ENOENT});
        }
        // The file may have gone since it was resolved, or may deny reading, so this open can
        // still fail.
        fd = openRetrying(resolved.folder.get(), resolved.name.c_str());
        if (!fd) {
            raiseSystemError(errno, operation);
        }
    }

    // POSIX opens a folder for reading; DOS refuses it.
    struct stat status {};
    // Asks the open descriptor, not the name, so the answer is about the very file that will be
    // read.
    if (fstat(fd.get(), &status) != 0) {
        raiseSystemError(errno, operation);
    }
    if (S_ISDIR(status.st_mode)) {
        throw RunError(ErrorNumber::PathFileAccessError, operation, long{EISDIR});
    }
    return std::make_unique<PosixReadableFile>(std::move(fd));
}

// The parts as written, joined from where the path starts: the current
// directory, its dosdevices/x: for a drive, or the root.
std::string PosixFileSystem::completedPath(std::string_view dosPath) const {
    const DosPath parsed = parseDosPath(dosPath);
    std::string completed;
    // An absolute path without a drive starts empty: folder NEWS and name A.TXT give /NEWS/A.TXT.
    // With drive C and current directory /work they give /work/dosdevices/c:/NEWS/A.TXT.
    if (parsed.drive || !parsed.absolute) {
        std::string current(pathLimit, '\0');
        // Going through c_str() ends the copy at the null that getcwd() wrote, dropping the rest
        // of the buffer.
        completed = ::getcwd(current.data(), current.size()) != nullptr ? current.c_str() : ".";
        if (parsed.drive) {
            const char letter = *parsed.drive;
            completed += "/dosdevices/";
            completed +=
                letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
            completed += ':';
        }
    }
    for (const std::string& folder : parsed.folders) {
        completed += '/';
        completed += folder;
    }
    completed += '/';
    completed += parsed.name;
    return completed;
}

bool PosixFileSystem::namesFolder(std::string_view dosPath) const {
    return leadsToFolder(parseDosPath(dosPath));
}

// A drive is a folder that dosdevices/x: of the current directory leads to.
std::string PosixFileSystem::failureReason(const RunError& error, std::string_view dosPath) const {
    // front() below needs a character, so an empty path goes to the base class even for a missing
    // drive.
    if (error.cause() != FailureCause::MissingDrive || dosPath.empty()) {
        return FileSystem::failureReason(error, dosPath);
    }
    const char letter = dosPath.front();
    const char lower =
        letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    return std::string("drive ") + letter + ": has no dosdevices/" + lower +
           ": in the current directory";
}

std::unique_ptr<WritableFile> PosixFileSystem::openForWriting(std::string_view dosPath) {
    PosixWriteTarget target = findWriteTarget(dosPath);
    // When create() returns null it has left target.file in place, so the move below still has a
    // descriptor to hand over.
    if (std::unique_ptr<PosixReplacingFile> replacing =
            PosixReplacingFile::create(target, hiddenFiles_)) {
        return replacing;
    }
    // The folder takes no new file from us, but the file itself may be written.
    return std::make_unique<InPlaceFile>(std::move(target.file));
}

}  // namespace bramwick
