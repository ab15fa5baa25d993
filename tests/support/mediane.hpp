#pragma once
// The median of a series of timings or distances: on a shared machine a single slow or
// stray value says more about the machine than about the code.

#include <vector>

namespace tessane::test {

// The middle value; the mean of the two middle ones for an even count. The series must not be empty.
[[nodiscard]] double mediane(std::vector<double> valeurs);

}  // namespace tessane::test
