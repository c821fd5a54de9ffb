#pragma once
// An environment variable of the test process, and so of every program it
// starts, set for as long as the object lives; what it was is put back.

#include <optional>
#include <string>

namespace bramwick::testing {

class ScopedVariable {
  public:
    // Without a value the variable is removed.
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Sets or (without a value) removes a variable of this process, as the
// system's C library does it.
void setVariable(const std::string& name, const std::optional<std::string>& value);

}  // namespace bramwick::testing
