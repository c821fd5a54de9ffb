#pragma once
// The extended attributes that a replacement takes from the file it replaces:
// user.*, trusted.*, security.* and the access ACL (system.posix_acl_access,
// copied as its raw value).

#include "platform/run_error.hpp"

namespace bramwick {

// Gives `to` the attributes of `from`, both open files, and takes from `to`
// an access ACL that `from` has not (one inherited from its folder). An
// attribute the process may not set (EPERM or EACCES on trusted.* and
// security.*) or that a file system does not support is passed over; any
// other failure is raised for `operation`.
void copyExtendedAttributes(int from, int to, Operation operation);

}  // namespace bramwick
