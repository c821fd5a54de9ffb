#include <cstdlib>
#include <stdexcept>

#include "support/scoped_variable.hpp"

namespace bramwick::testing {

// An empty value removes the variable; the C library passes the change on to
// the system's environment, which the programs started inherit.
void setVariable(const std::string& name, const std::optional<std::string>& value) {
    if (_putenv_s(name.c_str(), value ? value->c_str() : "") != 0) {
        throw std::runtime_error("cannot set " + name);
    }
}

}  // namespace bramwick::testing
