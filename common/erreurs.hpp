#pragma once
// The two kinds of failure that reach the page: the program's own refusals and
// the platform's errors, each carrying one French sentence for the user.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessane {

// A refusal of the program itself; its sentence goes to the page unchanged.
class Refus : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure of the system, described in French: what was being done, on which
// file, and the system's reason.
class ErreurSysteme : public std::runtime_error {
public:
    ErreurSysteme(std::string const& description, int code) : std::runtime_error(description), code_(code) {}
    [[nodiscard]] int code() const noexcept { return code_; }

private:
    int code_;
};

// What was being attempted, phrased to follow "Impossible de/d’".
enum class Action : std::uint8_t { lire, enregistrer, creerDossier, copier, lister, supprimer, ouvrir };

// The system's reason for an errno value, as a French clause ("le disque est plein").
[[nodiscard]] std::string_view raisonSysteme(int code) noexcept;

// The sentence for a failed action on a file: « Impossible d’enregistrer « donnees.json » : le disque est plein. »
[[nodiscard]] std::string descriptionEchec(Action action, std::filesystem::path const& chemin, std::string_view raison);

[[noreturn]] void echecSysteme(Action action, std::filesystem::path const& chemin, int code);
// Same, for a failure that is not an errno value (bad UTF-8, bad JSON).
[[noreturn]] void echecContenu(Action action, std::filesystem::path const& chemin, std::string_view raison);

}  // namespace tessane
