#pragma once
// A break key that keeps the calls made on it, in their order.

#include <string>
#include <vector>

#include "platform/break_key.hpp"

namespace bramwick::testing {

class RecordingBreakKey final : public BreakKey {
  public:
    std::vector<std::string> calls;  // "switchOff", "restore"
    void switchOff() override { calls.emplace_back("switchOff"); }
    void restore() override { calls.emplace_back("restore"); }
};

}  // namespace bramwick::testing
