// Documents attached to the page's records, kept under identifiers the page chooses.

#include "common/base64.hpp"
#include "common/erreurs.hpp"
#include "common/fichiers.hpp"
#include "common/motifs.hpp"
#include "store/disque.hpp"

#include <nlohmann/json.hpp>

namespace tessane {

namespace {

Chemin description(Chemin const& document)
{
    auto d = document;
    d += ".json";
    return d;
}

}  // namespace

Chemin cheminAttache(Chemin const& dossier, std::string_view id)
{
    // Keeps every identifier a plain name inside the folder, never ending in ".json".
    Curseur c{id};
    if (!(c.minusculesChiffresTirets(1, 80) && c.fin())) throw Refus("Identifiant refusé");
    return dossier / std::string(id);
}

Chemin Disque::chemin(std::string_view id) const
{
    return cheminAttache(fichiers_, id);
}

void Disque::mettre(std::string_view id, std::string_view octets, std::string_view nom, std::string_view type)
{
    auto const document = chemin(id);
    fichiers::ecrireAtomique(document, octets);
    nlohmann::json const desc{{"nom", nom}, {"type", type}};
    fichiers::ecrireAtomique(description(document),
                             desc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<FichierAttache> Disque::lire(std::string_view id) const
{
    auto const document = chemin(id);
    std::optional<std::string> octets;
    std::optional<std::string> texte;
    try {
        octets = fichiers::lireSiPresent(document);
        if (octets) texte = fichiers::lireSiPresent(description(document));
    } catch (ErreurSysteme const&) {
        return std::nullopt;  // an unreadable document reads as absent
    }
    if (!octets || !texte) return std::nullopt;

    auto const desc = nlohmann::json::parse(*texte, nullptr, false);
    if (desc.is_discarded()) {
        echecContenu(Action::lire, description(document), "la description n’est pas du JSON valable");
    }
    if (!desc.is_object()) return std::nullopt;
    for (auto const& [cle, valeur] : desc.items()) {
        if (!valeur.is_string()) return std::nullopt;
    }
    return FichierAttache{
        .nom = desc.value("nom", std::string("fichier")),
        .type = desc.value("type", std::string("application/octet-stream")),
        .b64 = encoderBase64(*octets),
    };
}

void Disque::supprimer(std::string_view id)
{
    auto const document = chemin(id);
    fichiers::supprimerSansErreur(document);
    fichiers::supprimerSansErreur(description(document));
}

}  // namespace tessane
