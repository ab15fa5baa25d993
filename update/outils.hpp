#pragma once
// Running a system tool and waiting for it.

#include <filesystem>
#include <string>
#include <vector>

namespace tessane {

// Runs the executable at `chemin` (no search in PATH) with `arguments`, its output and
// errors discarded and its input inherited, and waits for it. Gives its exit status, or
// 128 + the signal that ended it. Throws ErreurSysteme when it cannot be started.
[[nodiscard]] int lancerOutil(std::filesystem::path const& chemin, std::vector<std::string> const& arguments);

}  // namespace tessane
