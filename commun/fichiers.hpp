#pragma once
// The file layer: whole-file reads, durable atomic writes, folders. Every failure
// becomes an ErreurSysteme naming the file and the system's reason in French.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessane::fichiers {

using Chemin = std::filesystem::path;

enum class Remplacement : std::uint8_t { remplacer, refuser };

// The whole file; nothing when no entry is there (a dangling link counts as none).
[[nodiscard]] std::optional<std::string> lireSiPresent(Chemin const& chemin);
// The whole file; a missing file is a failure.
[[nodiscard]] std::string lire(Chemin const& chemin);
// Same, and the content must be valid UTF-8.
[[nodiscard]] std::string lireTexte(Chemin const& chemin);
[[nodiscard]] std::optional<std::string> lireTexteSiPresent(Chemin const& chemin);

// Writes beside the target, flushes, renames into place and flushes the folder, so the
// target is wholly old or wholly new even after a crash. With `refuser`, an entry that
// already exists at the target is left alone and the write fails with EEXIST.
void ecrireAtomique(Chemin const& cible, std::string_view octets,
                    Remplacement mode = Remplacement::remplacer);

struct Nature {
    bool existe = false;
    bool dossier = false;
};
// What lies at the path, following links.
[[nodiscard]] Nature nature(Chemin const& chemin) noexcept;
[[nodiscard]] inline bool existe(Chemin const& chemin) noexcept { return nature(chemin).existe; }
// Whether the current user may write to the entry.
[[nodiscard]] bool inscriptible(Chemin const& chemin) noexcept;

// Creates the folder and its missing parents; an existing folder is no failure.
void creerDossiers(Chemin const& dossier);
// Names of the folder's entries in the system's order; empty when it cannot be listed.
[[nodiscard]] std::vector<std::string> noms(Chemin const& dossier) noexcept;
void supprimer(Chemin const& chemin);
// Best-effort deletion, for housekeeping.
bool supprimerSansErreur(Chemin const& chemin) noexcept;

// Removes what writes interrupted by a crash left in the folder: temporary files of
// processes that no longer run.
void nettoyerTemporaires(Chemin const& dossier) noexcept;
// Whether a name is one of our temporary files.
[[nodiscard]] bool estTemporaire(std::string_view nom) noexcept;

}  // namespace tessane::fichiers
