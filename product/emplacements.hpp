#pragma once
// The two folder locations: the hidden data folder and the visible home folder.

#include <filesystem>
#include <string>

namespace tessane {

struct Emplacements {
    std::filesystem::path dossierDonnees;  // per-user data area / "Vemo"
    std::filesystem::path dossierCopies;   // ~/Vemo when that folder exists, else ~/Tessane
    std::string nomDossierCopies;          // "Vemo" or "Tessane"
};

// From the per-user data area and the home folder. ~/Vemo counts when it is a folder or a
// link to one; it is looked at once.
[[nodiscard]] Emplacements calculerEmplacements(std::filesystem::path const& donneesUtilisateur,
                                                std::filesystem::path const& maison);

// The same, from the platform's locations (XDG data folder, home folder).
[[nodiscard]] Emplacements emplacementsDuSysteme();

}  // namespace tessane
