#pragma once
// The last phase of an install: a dated copy of the data file, a copy of the application
// about to be replaced, then the new application put in its place.

#include "common/horloge.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace tessane {

inline constexpr char const* COPIE_IMPOSSIBLE = "Copie de l’application actuelle impossible : rien n’a été changé.";
inline constexpr char const* REMPLACEMENT_IMPOSSIBLE =
    "Remplacement impossible : l’application d’avant est restée en place. ";
inline constexpr int DOSSIERS_AVANT_GARDES = 3;
inline constexpr int ANCIENNES_GARDEES = 2;

struct Remplacement {
    std::filesystem::path dossier;         // the updater's folder: "avant-…" and "anciennes" go there
    std::filesystem::path dossierDonnees;  // where "donnees.json" lives
    std::string installee;                 // the version being replaced
    std::filesystem::path application;     // the running bundle
    std::filesystem::path nouvelle;        // the checked new bundle, in the working folder
};

// Puts `nouvelle` in the place of `application`; false when it could not, the old one
// then perhaps gone from its place.
using Echange = std::function<bool(std::filesystem::path const& nouvelle, std::filesystem::path const& application)>;

// Where the new bundle is staged beside the application when the two are on different file
// systems: ".Tessane.app.maj". One fixed name, so that whatever a killed install left there
// is found and removed by the next one, or at start-up.
[[nodiscard]] std::filesystem::path voisinePreparee(std::filesystem::path const& application);

// Both bundles swap places in one step (renameat2 RENAME_EXCHANGE), then the old one, now
// where the new one was, is removed. Across file systems the new one is first copied to
// voisinePreparee, then swapped from there.
[[nodiscard]] bool echangerApplications(std::filesystem::path const& nouvelle,
                                        std::filesystem::path const& application) noexcept;

// "2025-03-07T141502": local date and time, no fraction, no zone.
[[nodiscard]] std::string horodatage(Horloge::Instant instant);

// In order: "avant-<installee>-<horodatage>" with a copy of "donnees.json" (the 3 newest
// "avant-" entries kept), "anciennes/Tessane-<installee>.app" copied whole (the 2 highest
// versions kept), then the exchange. Throws ErreurSysteme, or Refus with COPIE_IMPOSSIBLE,
// or with REMPLACEMENT_IMPOSSIBLE + the manual-download sentence after putting the old copy
// back when the failed exchange left no application in its place.
void remplacerApplication(Remplacement const& r, Horloge const& horloge,
                          Echange const& echanger = echangerApplications);

}  // namespace tessane
