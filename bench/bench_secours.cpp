// The attached documents' part of the daily backup: the pass over documents already backed up,
// against a bare status walk of the same files; and the first pass, which copies them all.

#include "backup/documents_secours.hpp"
#include "bench/materiel.hpp"
#include "bench/ratios.hpp"

#include <memory>
#include <sys/stat.h>

namespace tessane::banc {

namespace {

constexpr std::size_t DOCUMENTS = 300;
constexpr std::size_t TAILLE_DOCUMENT = 16 * 1024;

// A store of invoices and a backup folder that already holds them all, made once.
struct Factures {
    DisqueTemporaire d;
    std::filesystem::path cle = d.dossier.chemin() / "cle";
    std::vector<DocumentSecouru> documents;

    Factures()
    {
        std::filesystem::create_directories(cle);
        for (std::size_t i = 0; i < DOCUMENTS; ++i) {
            auto id = "facture-" + std::to_string(i);
            d.disque.mettre(id, octetsAleatoires(TAILLE_DOCUMENT), id + ".pdf", "application/pdf");
            documents.push_back({.id = std::move(id), .empreinte = {}});
        }
        static_cast<void>(copierDocuments(d.disque.fichiers(), cle, documents));
    }
};

Factures& factures()
{
    static auto const f = std::make_unique<Factures>();
    return *f;
}

void passeIncrementale(benchmark::State& etat)
{
    auto& f = factures();
    for (auto _ : etat) {
        auto const bilan = copierDocuments(f.d.disque.fichiers(), f.cle, f.documents);
        if (bilan.deja != DOCUMENTS) etat.SkipWithError("des documents ont été copiés de nouveau");
    }
}

// One stat per document file: the least any pass that notices a change must do.
void plancherStat(benchmark::State& etat)
{
    auto& f = factures();
    for (auto _ : etat) {
        std::size_t vus = 0;
        for (auto const& d : f.documents) {
            struct stat s {};
            if (::stat((f.d.disque.fichiers() / d.id).c_str(), &s) == 0) ++vus;
        }
        if (vus != DOCUMENTS) etat.SkipWithError("fichiers absents");
    }
}

void premierePasse(benchmark::State& etat)
{
    auto& f = factures();
    auto const cle = f.d.dossier.chemin() / "cle-neuve";
    for (auto _ : etat) {
        etat.PauseTiming();
        std::filesystem::remove_all(cle);
        std::filesystem::create_directories(cle);
        etat.ResumeTiming();
        auto const bilan = copierDocuments(f.d.disque.fichiers(), cle, f.documents);
        if (bilan.copies != DOCUMENTS) etat.SkipWithError("documents non copiés");
    }
}

BENCHMARK(passeIncrementale)->Apply(reglerMesure);
BENCHMARK(plancherStat)->Apply(reglerMesure);
BENCHMARK(premierePasse)->Apply(reglerMesure)->Iterations(1);

[[maybe_unused]] bool const DECLARES =
    declarer({.libelle = "sauvegarde des documents déjà copiés (300), contre un stat de chacun",
              .mesure = "passeIncrementale",
              .plancher = "plancherStat",
              .objectif = 8.0}) &&
    declarer({.libelle = "sauvegarde des documents déjà copiés (300), contre leur première copie",
              .mesure = "passeIncrementale",
              .plancher = "premierePasse",
              .objectif = std::nullopt});

}  // namespace

}  // namespace tessane::banc
