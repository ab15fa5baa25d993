#pragma once
// The install's memory, measured in a process of its own and printed after the run.

#include <ostream>

namespace tessane::banc {

// The goal: the peak no more than this above the memory at rest.
inline constexpr double ECART_MAX_MO = 64;

void rapporterMemoire(std::ostream& sortie);

}  // namespace tessane::banc
