#include "bench/update/atelier.hpp"

#include "common/base64.hpp"
#include "tests/support/bundle_essai.hpp"
#include "tests/support/fichiers.hpp"
#include "tools/fabricant/fabrication.hpp"

#include <fstream>
#include <random>
#include <stdexcept>
#include <stdlib.h>
#include <vector>

namespace tessane::banc {

namespace fs = std::filesystem;

void ecrireAleatoire(fs::path const& fichier, std::uint64_t taille)
{
    std::mt19937_64 alea{taille};
    std::vector<std::uint64_t> bloc(MIO / sizeof(std::uint64_t));
    std::ofstream flux(fichier, std::ios::binary | std::ios::trunc);
    for (std::uint64_t ecrits = 0; ecrits < taille;) {
        for (auto& mot : bloc) mot = alea();
        auto const n = std::min<std::uint64_t>(MIO, taille - ecrits);
        flux.write(reinterpret_cast<char const*>(bloc.data()), static_cast<std::streamsize>(n));
        ecrits += n;
    }
    if (!flux.flush()) throw std::runtime_error("écriture impossible : " + fichier.string());
}

Atelier& Atelier::commun()
{
    static Atelier atelier;
    return atelier;
}

Atelier::Atelier() = default;

Atelier::~Atelier() = default;

std::string Atelier::cle() const
{
    return encoderBase64(signeur_.publique());
}

Publication const& Atelier::offrir(std::string const& version, std::uint64_t lest)
{
    auto trouvee = publications_.find(version);
    if (trouvee == publications_.end()) {
        auto const atelier = racine_ / "atelier" / version;
        auto const bundle = atelier / "Tessane.app";
        test::faireBundle(bundle, version);
        ecrireAleatoire(bundle / "app" / "lest.bin", lest);
        auto const signer = [this](std::string_view m) { return signeur_.signer(m); };
        fabrication::sceller(bundle, signer);
        auto const zip = fabrication::emballer(bundle, atelier);
        Publication p{.version = version,
                      .manifeste = fabrication::manifeste(zip, signer, "2026-01-15", "Corrections."),
                      .chemin = "vemo/telecharger/" + zip.filename().string(),
                      .taille = fs::file_size(zip)};
        auto const servi = site_.fichier(p.chemin);
        fs::create_directories(servi.parent_path());
        fs::rename(zip, servi);
        fs::remove_all(atelier);
        trouvee = publications_.emplace(version, std::move(p)).first;
    }
    site_.poser("vemo/telecharger/maj-mac.txt", trouvee->second.manifeste);
    return trouvee->second;
}

ConfigMaj Atelier::preparer(std::string const& cas) const
{
    auto const dossier = racine_ / cas;
    fs::remove_all(dossier);
    auto const application = dossier / "Applications" / "Tessane.app";
    test::faireBundle(application, "1.0.0");
    auto const donnees = dossier / "donnees";
    test::poser(donnees / "donnees.json", R"({"ecritures":[1,2,3]})");
    return {.site = test::SiteMaj::BASE,
            .cle = cle(),
            .autoriteEnPlus = site_.autorite(),
            .dossierDonnees = donnees,
            .application = application,
            .reglages = dossier / "reglages.json",
            .quitter = {},
            .relance = {}};
}

}  // namespace tessane::banc
