/*
 * Copies extended attributes from one open file to another on Linux; elsewhere the same call does
 * nothing. The names are listed first, then each accepted one has its value read from the source
 * and set on the target before the next. Last, the target loses an access ACL that was not copied.
 * An error raised midway leaves the attributes already set in place.
 */
#include "platform/posix/file_attributes.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/posix_error_mapping.hpp"

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace bramwick {

#ifdef __linux__

namespace {

constexpr const char* accessAcl = "system.posix_acl_access";

bool unsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

bool privileged(std::string_view name) {
    return name.starts_with("trusted.") || name.starts_with("security.");
}

// Other system.* names belong to one file system (an NFS ACL...) and mean
// nothing on another.
bool taken(std::string_view name) {
    return name.starts_with("user.") || privileged(name) || name == accessAcl;
}

// The names of the file's attributes, each ending in a NUL. A list that grows
// between the two calls is asked for again.
std::string attributeNames(int file, Operation operation) {
    for (;;) {
        const ssize_t size = flistxattr(file, nullptr, 0);
        // An empty list and a file system without attributes both give an empty string: the copy
        // loop then makes no turn, but the ACL step still follows.
        if (size <= 0) {
            if (size < 0 && !unsupported(errno)) {
                raiseSystemError(errno, operation);
            }
            return {};
        }
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t got = flistxattr(file, names.data(), names.size());
        if (got >= 0) {
            // The list may have shrunk since it was measured; the cut keeps leftover zeros from
            // being read as names.
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) {
            raiseSystemError(errno, operation);
        }
    }
}

// None when the attribute went meanwhile.
std::optional<std::string> attributeValue(int file, const char* name, Operation operation) {
    for (;;) {
        const ssize_t size = fgetxattr(file, name, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA) {
                return std::nullopt;
            }
            raiseSystemError(errno, operation);
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = fgetxattr(file, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        // ERANGE means the value outgrew the buffer since it was measured, so both calls are made
        // again.
        if (errno != ERANGE) {
            raiseSystemError(errno, operation);
        }
    }
}

}  // namespace

void copyExtendedAttributes(int from, int to, Operation operation) {
    const std::string names = attributeNames(from, operation);
    bool aclCopied = false;
    // Each step lands just past a NUL: for user.a and user.b, 14 bytes with their NULs, `at` goes
    // 0, 7, 14 and the loop ends.
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (!taken(name)) {
            continue;
        }
        const std::optional<std::string> value = attributeValue(from, name.c_str(), operation);
        if (!value) {
            continue;
        }
        if (fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
            const bool mayNotSet = privileged(name) && (errno == EPERM || errno == EACCES);
            if (!mayNotSet && !unsupported(errno)) {
                raiseSystemError(errno, operation);
            }
            continue;
        }
        aclCopied = aclCopied || name == accessAcl;
    }
    // Also reached when the ACL went before its value was read, or the target does not support it;
    // ENODATA means there was none to take away.
    if (!aclCopied && fremovexattr(to, accessAcl) != 0 && errno != ENODATA && !unsupported(errno)) {
        raiseSystemError(errno, operation);
    }
}

#else

// No extended attributes of this kind on this system.
void copyExtendedAttributes(int, int, Operation) {}

#endif

}  // namespace bramwick
