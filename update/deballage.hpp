#pragma once
// Unpacking a downloaded update package (a ZIP archive) into a folder of its own.

#include <cstdint>
#include <filesystem>

namespace tessane {

inline constexpr char const* PAQUET_ILLISIBLE = "Paquet illisible : rien n’a été changé. ";
inline constexpr char const* PAQUET_TROP_GROS =
    "Mise à jour refusée : le paquet déballé serait trop gros. Rien n’a été changé.";

// What one package may unpack to. A compressed archive of a few megabytes can unfold into
// gigabytes: without a cap, a package that passed its digest could still fill the disk.
struct PlafondsDeballage {
    std::int64_t octets = std::int64_t{2} << 30;  // the files' contents, all together
    std::int64_t entrees = 100000;                // files, folders and links
};

// Creates `dossier` (it must not exist) and unpacks the archive into it, modes and times
// kept. No entry may land outside: names with "..", absolute names, writing through a link
// and links that lead out of the folder are refused. Any failure removes what was unpacked
// and throws Refus with PAQUET_ILLISIBLE followed by the manual-download sentence, or with
// PAQUET_TROP_GROS once the entries or their contents (announced or written) pass a cap.
void deballer(std::filesystem::path const& zip, std::filesystem::path const& dossier, PlafondsDeballage plafonds = {});

}  // namespace tessane
