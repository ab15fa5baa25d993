#pragma once
// Unpacking a downloaded update package (a ZIP archive) into a folder of its own.

#include <filesystem>

namespace tessane {

inline constexpr char const* PAQUET_ILLISIBLE = "Paquet illisible : rien n’a été changé. ";

// Creates `dossier` (it must not exist) and unpacks the archive into it, modes and times
// kept. No entry may land outside: names with "..", absolute names, writing through a link
// and links that lead out of the folder are refused. Any failure removes what was unpacked
// and throws Refus with PAQUET_ILLISIBLE followed by the manual-download sentence.
void deballer(std::filesystem::path const& zip, std::filesystem::path const& dossier);

}  // namespace tessane
