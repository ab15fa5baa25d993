#pragma once
// What the updater's benchmarks share: a scratch folder, the test update site (one per
// process: its ports are fixed), the key that signs, and the packages published on the site.

#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/signeur.hpp"
#include "tests/support/site_maj.hpp"
#include "update/mise_a_jour.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace tessane::banc {

inline constexpr std::uint64_t MIO = std::uint64_t{1} << 20;

// Bytes that no compression shrinks, written straight to the file.
void ecrireAleatoire(std::filesystem::path const& fichier, std::uint64_t taille);

// One package on the site: a sealed bundle of `version` holding a random file of the size asked.
struct Publication {
    std::string version;
    std::string manifeste;  // what the site serves while this package is the one on offer
    std::string chemin;     // its path on the site, "vemo/telecharger/Tessane-<v>-Mac.zip"
    std::uint64_t taille = 0;
};

class Atelier {
public:
    // Made on first use, left at the end of the process.
    [[nodiscard]] static Atelier& commun();
    ~Atelier();
    Atelier(Atelier const&) = delete;
    Atelier& operator=(Atelier const&) = delete;

    [[nodiscard]] std::filesystem::path const& racine() const noexcept { return racine_; }
    [[nodiscard]] test::SiteMaj& site() noexcept { return site_; }
    [[nodiscard]] std::string cle() const;  // base64 of the public key, as ConfigMaj wants it

    // Published once per version; every call also puts its manifest on offer.
    Publication const& offrir(std::string const& version, std::uint64_t lest);

    // A fresh installed 1.0.0 and an updater that never installed anything, under `cas`.
    [[nodiscard]] ConfigMaj preparer(std::string const& cas) const;

private:
    Atelier();
    test::DossierTemporaire dossier_{"tessane-banc-maj"};
    std::filesystem::path racine_ = dossier_.chemin();
    test::SiteMaj site_;
    test::Signeur signeur_;
    std::map<std::string, Publication> publications_;
};

}  // namespace tessane::banc
