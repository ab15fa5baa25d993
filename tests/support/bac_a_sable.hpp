#pragma once
// A temporary home folder per test, with the data folder inside it and a clock the
// test sets.

#include "common/horloge.hpp"
#include "product/emplacements.hpp"
#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/fichiers.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessane::test {

class HorlogeReglable final : public Horloge {
public:
    [[nodiscard]] Instant maintenant() const override { return instant; }
    Instant instant = std::chrono::sys_days{std::chrono::year{2024} / 5 / 31} + std::chrono::hours{10};
};

// An instant from a local-time-free description: days since the epoch plus hours, UTC.
[[nodiscard]] inline Horloge::Instant utc(int annee, unsigned mois, unsigned jour, int heure, int minute = 0)
{
    return std::chrono::sys_days{std::chrono::year{annee} / std::chrono::month{mois} / std::chrono::day{jour}} +
           std::chrono::hours{heure} + std::chrono::minutes{minute};
}

class BacASable : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] Emplacements emplacements() const { return calculerEmplacements(racine_ / "donnees", maison()); }
    [[nodiscard]] std::filesystem::path maison() const { return racine_ / "maison"; }
    [[nodiscard]] std::filesystem::path dossierDonnees() const { return racine_ / "donnees" / "Vemo"; }
    [[nodiscard]] std::filesystem::path const& racine() const { return racine_; }

    HorlogeReglable horloge;

private:
    std::optional<DossierTemporaire> dossier_;
    std::filesystem::path racine_;
};

// Names in a folder, sorted; temporary files included, so that leftovers show.
[[nodiscard]] std::vector<std::string> listing(std::filesystem::path const& dossier);

// What `fonction` throws as an `Erreur`; nothing when it returns.
template <typename Erreur, typename Fonction>
[[nodiscard]] std::optional<Erreur> erreurDe(Fonction&& fonction)
{
    try {
        std::forward<Fonction>(fonction)();
    } catch (Erreur const& e) {
        return e;
    }
    return std::nullopt;
}

// Its sentence, as the page would get it; "(aucune erreur)" when nothing is thrown.
template <typename Erreur, typename Fonction>
[[nodiscard]] std::string messageDe(Fonction&& fonction)
{
    auto const erreur = erreurDe<Erreur>(std::forward<Fonction>(fonction));
    return erreur ? std::string(erreur->what()) : "(aucune erreur)";
}

// Caps the size of every file the process writes, so that a write fails midway with EFBIG
// as it would on a full disk; SIGXFSZ is ignored meanwhile. Undone at the end of the scope.
class LimiteTailleFichiers {
public:
    explicit LimiteTailleFichiers(rlim_t octets);
    LimiteTailleFichiers(LimiteTailleFichiers const&) = delete;
    LimiteTailleFichiers& operator=(LimiteTailleFichiers const&) = delete;
    ~LimiteTailleFichiers();

private:
    rlimit avant_{};
    void (*signalAvant_)(int) = nullptr;
};

// The id of a process that has ended and been reaped.
[[nodiscard]] pid_t processusTermine();

// Runs `sujet` in a child process as the ordinary user "nobody" and returns its text, or
// the description of what it threw. The files it needs must be reachable by that user.
// Needs root: see TESSANE_EXIGER_ROOT.
[[nodiscard]] std::string enUtilisateurOrdinaire(std::function<std::string()> const& sujet);

}  // namespace tessane::test

// Opens a test, or a fixture's SetUp after its base's, that mounts, changes owners or runs its
// subject as another user: without root it is skipped with its reason, before it makes
// anything (the sandbox's TearDown still removes what SetUp made).
#define TESSANE_EXIGER_ROOT(pourquoi)                                                     \
    do {                                                                                  \
        if (::geteuid() != 0) GTEST_SKIP() << "demande d’être root, pour " << (pourquoi); \
    } while (false)
