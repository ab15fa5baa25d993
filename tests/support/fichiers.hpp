#pragma once
// Whole-file helpers for assertions and set-up.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessane::test {

// The file's bytes; empty when it cannot be read.
[[nodiscard]] std::string contenu(std::filesystem::path const& chemin);
// Writes the file whole, its folders made first; throws when it cannot.
void poser(std::filesystem::path const& chemin, std::string_view octets);

}  // namespace tessane::test
