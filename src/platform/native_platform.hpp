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
    // Each platform's Parts names its members alike.
    template <typename AllParts>
    static Platform servicesOf(AllParts& parts) {
        return {parts.files,
                {parts.streams, parts.display, parts.keyboard, parts.runMode, parts.facts},
                parts.breakKey,
                parts.clock};
    }

    std::unique_ptr<Parts> parts_;
    Platform services_;
};

}  // namespace bramwick
