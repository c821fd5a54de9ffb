#pragma once
// The services of the operating system the program was built for.

#include <memory>

#include "platform/platform.hpp"

namespace bramwick {

class NativePlatform {
  public:
    NativePlatform();
    ~NativePlatform();
    NativePlatform(const NativePlatform&) = delete;
    NativePlatform& operator=(const NativePlatform&) = delete;

    const Platform& services() const { return services_; }

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Platform services_;
};

}  // namespace bramwick
