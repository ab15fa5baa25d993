#pragma once
// A temporary home folder per test, with the data folder inside it and a clock the
// test sets.

#include "app/emplacements.hpp"
#include "commun/horloge.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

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
    std::filesystem::path racine_;
};

// Whole-file helpers for assertions and set-up.
[[nodiscard]] std::string contenu(std::filesystem::path const& chemin);
void poser(std::filesystem::path const& chemin, std::string_view octets);
// Names in a folder, sorted; temporary files included, so that leftovers show.
[[nodiscard]] std::vector<std::string> listing(std::filesystem::path const& dossier);

}  // namespace tessane::test
