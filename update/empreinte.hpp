#pragma once
// The SHA-256 fingerprint of a file, read in chunks so that memory stays bounded.

#include <filesystem>
#include <string>

namespace tessane {

// 64 lower-case hexadecimal digits. Throws ErreurSysteme when the file cannot be opened or read.
[[nodiscard]] std::string empreinteFichier(std::filesystem::path const& chemin);

}  // namespace tessane
