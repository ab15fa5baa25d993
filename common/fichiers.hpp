#pragma once
// The file layer: whole-file reads, durable atomic writes, folders. Every failure
// becomes an ErreurSysteme naming the file and the system's reason in French.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessane::fichiers {

using Chemin = std::filesystem::path;

enum class Remplacement : std::uint8_t { remplacer, refuser };
// Who may read what is created: the user alone (the books and everything beside them), or
// whoever the user's usual settings allow (folders the user browses and shares).
enum class Droits : std::uint8_t { prives, usuels };

inline constexpr std::size_t SANS_PLAFOND = std::numeric_limits<std::size_t>::max();

// Only regular files are read: a pipe, a device, a socket or a folder is refused with a
// sentence naming the file, without waiting on it. A read takes the size the system gave
// when the file was opened and no more; a file larger than `plafond` is refused unread.
//
// The whole file; nothing when no entry is there (a dangling link counts as none).
[[nodiscard]] std::optional<std::string> lireSiPresent(Chemin const& chemin, std::size_t plafond = SANS_PLAFOND);
// The whole file; a missing file is a failure.
[[nodiscard]] std::string lire(Chemin const& chemin, std::size_t plafond = SANS_PLAFOND);
// Same, and the content must be valid UTF-8.
[[nodiscard]] std::string lireTexte(Chemin const& chemin, std::size_t plafond = SANS_PLAFOND);
[[nodiscard]] std::optional<std::string> lireTexteSiPresent(Chemin const& chemin, std::size_t plafond = SANS_PLAFOND);

// Writes beside the target, flushes, renames into place and flushes the folder, so the
// target is wholly old or wholly new even after a crash. With `refuser`, an entry that
// already exists at the target is left alone and the write fails with EEXIST. A target
// that is there but is no regular file is refused and left as it is.
void ecrireAtomique(Chemin const& cible, std::string_view octets, Remplacement mode = Remplacement::remplacer,
                    Droits droits = Droits::prives);

struct Nature {
    bool existe = false;
    bool dossier = false;
};
// What lies at the path, following links.
[[nodiscard]] Nature nature(Chemin const& chemin) noexcept;
[[nodiscard]] inline bool existe(Chemin const& chemin) noexcept
{
    return nature(chemin).existe;
}
// Whether the current user may write to the entry.
[[nodiscard]] bool inscriptible(Chemin const& chemin) noexcept;

// Creates the folder and its missing parents; an existing folder is no failure. A private
// folder is closed to other users, even when it was there before; its parents are not.
void creerDossiers(Chemin const& dossier, Droits droits = Droits::usuels);
// Whether other users have any right on the entry (links are followed).
[[nodiscard]] bool ouvertAuxAutres(Chemin const& chemin) noexcept;
// Takes every right of other users away from the entry (what a link leads to).
void resserrer(Chemin const& chemin) noexcept;
// Names of the folder's entries in the system's order; empty when it cannot be listed.
[[nodiscard]] std::vector<std::string> noms(Chemin const& dossier) noexcept;
void supprimer(Chemin const& chemin);
// Best-effort deletion, for housekeeping.
bool supprimerSansErreur(Chemin const& chemin) noexcept;

// Removes what writes interrupted by a crash left in one of this program's own folders on
// this computer: temporary files of processes that no longer run.
void nettoyerTemporaires(Chemin const& dossier) noexcept;
// The same in a folder that other computers or programs may use too (a shared or
// synchronised folder, a key): process numbers mean nothing there, so only temporary files
// of names `aNous` accepts, untouched for `age`, are removed.
void nettoyerTemporairesAnciens(Chemin const& dossier, bool (*aNous)(std::string_view),
                                std::chrono::seconds age) noexcept;
// Whether a name is one of our temporary files.
[[nodiscard]] bool estTemporaire(std::string_view nom) noexcept;

}  // namespace tessane::fichiers
