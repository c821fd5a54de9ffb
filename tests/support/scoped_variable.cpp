/*
 * Saves a variable's value, changes it, and puts the old one back on destruction.
 */
#include "support/scoped_variable.hpp"

#include <cstdlib>
#include <utility>

namespace bramwick::testing {

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // An unset variable leaves previous_ empty, so the destructor removes it again.
    if (const char* previous = std::getenv(name_.c_str())) {
        previous_ = previous;
    }
    setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() {
    setVariable(name_, previous_);
}

}  // namespace bramwick::testing
