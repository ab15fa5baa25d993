// Saving and loading the data file, against bare writes and reads of the same bytes in
// the same folder.

#include "bench/materiel.hpp"
#include "bench/planchers.hpp"
#include "bench/ratios.hpp"
#include "common/texte.hpp"

#include <cstdint>
#include <map>
#include <memory>

namespace tessane::banc {

namespace {

enum class Dossier : std::uint8_t { laisse, synchronise };

void enregistrer(benchmark::State& etat, std::size_t taille)
{
    DisqueTemporaire d;
    auto const texte = texteDonnees(taille);
    // The first save finds no data, the second makes the day's copy: from then on every
    // save is like any other of the day.
    d.disque.enregistrer(texte);
    d.disque.enregistrer(texte);
    for (auto _ : etat) d.disque.enregistrer(texte);
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(taille));
}

void plancherEcriture(benchmark::State& etat, std::size_t taille, Dossier dossier)
{
    DisqueTemporaire d;
    auto const texte = texteDonnees(taille);
    auto const& donnees = d.disque.emplacements().dossierDonnees;
    auto const ecrire = [&] {
        ecrireNu(donnees / "plancher.json", texte);
        if (dossier == Dossier::synchronise) synchroniserDossierNu(donnees);
    };
    // As many writes before timing as the save's own setup makes, so both start as warm.
    ecrire();
    ecrire();
    for (auto _ : etat) ecrire();
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(taille));
}

// The load and its floors read one and the same file, so that they find it in the same state
// of the page cache.
Disque const& disqueLu(std::size_t taille)
{
    static std::map<std::size_t, std::unique_ptr<DisqueTemporaire>> disques;
    auto& d = disques[taille];
    if (!d) {
        d = std::make_unique<DisqueTemporaire>();
        d->disque.enregistrer(texteDonnees(taille));
    }
    return d->disque;
}

void charger(benchmark::State& etat, std::size_t taille)
{
    auto const& disque = disqueLu(taille);
    for (auto _ : etat) {
        auto texte = disque.charger();
        if (!texte) etat.SkipWithError("aucune donnée lue");
        benchmark::DoNotOptimize(texte);
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(taille));
}

enum class Verification : std::uint8_t { aucune, utf8 };

void plancherLecture(benchmark::State& etat, std::size_t taille, Verification verification)
{
    auto const& fichier = disqueLu(taille).donnees();
    for (auto _ : etat) {
        auto texte = lireNu(fichier);
        if (verification == Verification::utf8 && !utf8Valide(texte)) etat.SkipWithError("texte invalide");
        benchmark::DoNotOptimize(texte);
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(taille));
}

BENCHMARK_CAPTURE(enregistrer, 1Mo, MO)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherEcriture, 1Mo, MO, Dossier::laisse)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherEcriture, 1MoDossierSynchronise, MO, Dossier::synchronise)->Apply(reglerMesure);
BENCHMARK_CAPTURE(enregistrer, 20Mo, 20 * MO)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherEcriture, 20Mo, 20 * MO, Dossier::laisse)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherEcriture, 20MoDossierSynchronise, 20 * MO, Dossier::synchronise)->Apply(reglerMesure);
BENCHMARK_CAPTURE(charger, 20Mo, 20 * MO)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherLecture, 20Mo, 20 * MO, Verification::aucune)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherLecture, 20MoUtf8Verifie, 20 * MO, Verification::utf8)->Apply(reglerMesure);

// The goals, then the same measures against floors that also do what our code must do
// beyond them (flushing the folder, checking the UTF-8), to show where a gap comes from.
[[maybe_unused]] bool const DECLARES =
    declarer({.libelle = "enregistrer 1 Mo",
              .mesure = "enregistrer/1Mo",
              .plancher = "plancherEcriture/1Mo",
              .objectif = 1.3}) &&
    declarer({.libelle = "enregistrer 20 Mo",
              .mesure = "enregistrer/20Mo",
              .plancher = "plancherEcriture/20Mo",
              .objectif = 1.3}) &&
    declarer(
        {.libelle = "charger 20 Mo", .mesure = "charger/20Mo", .plancher = "plancherLecture/20Mo", .objectif = 1.2}) &&
    declarer({.libelle = "enregistrer 1 Mo, plancher avec fsync du dossier",
              .mesure = "enregistrer/1Mo",
              .plancher = "plancherEcriture/1MoDossierSynchronise",
              .objectif = std::nullopt}) &&
    declarer({.libelle = "enregistrer 20 Mo, plancher avec fsync du dossier",
              .mesure = "enregistrer/20Mo",
              .plancher = "plancherEcriture/20MoDossierSynchronise",
              .objectif = std::nullopt}) &&
    declarer({.libelle = "charger 20 Mo, plancher avec vérification UTF-8",
              .mesure = "charger/20Mo",
              .plancher = "plancherLecture/20MoUtf8Verifie",
              .objectif = std::nullopt});

}  // namespace

}  // namespace tessane::banc
