// A document attached through the dispatcher, against its decoding and one durable write.

#include "bench/materiel.hpp"
#include "bench/planchers.hpp"
#include "bench/ratios.hpp"
#include "bridge/dispatcher.hpp"
#include "common/base64.hpp"

#include <cstdint>

namespace tessane::banc {

namespace {

std::string const& document20Mo()
{
    static std::string const texte = encoderBase64(octetsAleatoires(20 * MO));
    return texte;
}

void mettreFichier(benchmark::State& etat)
{
    DisqueTemporaire d;
    Travaux travaux{1};
    BoucleGlib boucle;
    Services services{d.disque, nullptr, Fils{.boucle = boucle, .arrierePlan = travaux, .taches = travaux}};
    nlohmann::json const corps{{"op", "mettreFichier"},
                               {"b64", document20Mo()},
                               {"id", "facture-2024-03"},
                               {"nom", "Facture mars.pdf"},
                               {"type", "application/pdf"}};
    Expediteur const page{.principal = true, .protocole = std::string(SCHEMA_PAGES)};
    std::optional<Reponse> reponse;
    auto const mettre = [&] { recevoir(services, corps, page, Repondeur{[&](Reponse r) { reponse = std::move(r); }}); };
    mettre();  // the first write in a fresh folder is not like the others, here or in the floor
    for (auto _ : etat) mettre();
    if (!reponse || reponse->erreur) etat.SkipWithError("mettreFichier a échoué");
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(20 * MO));
}

enum class Ecriture : std::uint8_t {
    document,       // the goal's floor: the document alone, folder left as is
    commeLeDisque,  // what the store must do: document and description, each followed by a folder flush
};

void plancherMettreFichier(benchmark::State& etat, Ecriture ecriture)
{
    DisqueTemporaire d;
    auto const& texte = document20Mo();
    auto const& dossier = d.disque.fichiers();
    auto const mettre = [&] {
        auto const octets = decoderBase64(texte);
        ecrireNu(dossier / "plancher", *octets);
        if (ecriture == Ecriture::commeLeDisque) {
            synchroniserDossierNu(dossier);
            ecrireNu(dossier / "plancher.json", R"({"nom":"Facture mars.pdf","type":"application/pdf"})");
            synchroniserDossierNu(dossier);
        }
    };
    mettre();
    for (auto _ : etat) mettre();
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(20 * MO));
}

BENCHMARK(mettreFichier)->Name("mettreFichier/20Mo")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherMettreFichier, 20Mo, Ecriture::document)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherMettreFichier, 20MoCommeLeDisque, Ecriture::commeLeDisque)->Apply(reglerMesure);

[[maybe_unused]] bool const DECLARES =
    declarer({.libelle = "mettreFichier 20 Mo",
              .mesure = "mettreFichier/20Mo",
              .plancher = "plancherMettreFichier/20Mo",
              .objectif = 1.5}) &&
    declarer({.libelle = "mettreFichier 20 Mo, plancher document + description avec fsync du dossier",
              .mesure = "mettreFichier/20Mo",
              .plancher = "plancherMettreFichier/20MoCommeLeDisque",
              .objectif = std::nullopt});

}  // namespace

}  // namespace tessane::banc
