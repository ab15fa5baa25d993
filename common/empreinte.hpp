#pragma once
// SHA-256 fingerprints as 64 lower-case hexadecimal digits: of bytes in memory, and of a file
// read in chunks so that memory stays bounded.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessane {

[[nodiscard]] std::string empreinteOctets(std::string_view octets);

// Throws ErreurSysteme when the file cannot be opened or read.
[[nodiscard]] std::string empreinteFichier(std::filesystem::path const& chemin);

}  // namespace tessane
