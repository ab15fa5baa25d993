#pragma once
// The clock behind dated names, behind an interface so that tests can set the time.

#include <chrono>
#include <string>

namespace tessane {

class Horloge {
public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~Horloge() = default;
    [[nodiscard]] virtual Instant maintenant() const = 0;
};

class HorlogeSysteme final : public Horloge {
public:
    [[nodiscard]] Instant maintenant() const override { return std::chrono::system_clock::now(); }
};

// The calendar date of the instant in the current local time zone, as AAAA-MM-JJ.
[[nodiscard]] std::string dateLocale(Horloge::Instant instant);

}  // namespace tessane
