/*
 * Sets or removes one environment variable, throwing when the C library reports a failure.
 */
#include <cstdlib>
#include <stdexcept>

#include "support/scoped_variable.hpp"

namespace bramwick::testing {

void setVariable(const std::string& name, const std::optional<std::string>& value) {
    // The 1 lets setenv replace an existing value.
    if ((value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str())) != 0) {
        throw std::runtime_error("cannot set " + name);
    }
}

}  // namespace bramwick::testing
