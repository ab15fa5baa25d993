// Rows of the attached documents in the backup folder: the lists are read and the folders
// found on the main thread; the copying runs on a worker.

#include "backup/documents_secours.hpp"
#include "bridge/lignes.hpp"
#include "common/erreurs.hpp"

namespace tessane::lignes {

namespace {

// `documents`: [{ id, empreinte? }]; anything else is refused before any work.
std::vector<DocumentSecouru> documents(Arguments const& a)
{
    auto const& liste = a.valeur("documents");
    if (!liste.is_array()) throw Refus("Liste de documents attendue");
    std::vector<DocumentSecouru> lus;
    lus.reserve(liste.size());
    for (auto const& d : liste) {
        if (!d.is_object() || !d.contains("id") || !d["id"].is_string()) throw Refus("Identifiant refusé");
        auto const empreinte = d.value("empreinte", nlohmann::json());
        lus.push_back({.id = d["id"].get<std::string>(),
                       .empreinte = empreinte.is_string() ? empreinte.get<std::string>() : std::string()});
    }
    verifierIdentifiants(lus);
    return lus;
}

Valeur enValeur(std::vector<std::string> const& ids)
{
    auto liste = Valeur::array();
    for (auto const& id : ids) liste.push_back(id);
    return liste;
}

}  // namespace

Calcul secoursFichiersCopier(Services& s, Arguments const& a)
{
    auto liste = documents(a);
    auto dossier = s.secours().pret();
    return [magasin = s.disque().fichiers(), dossier = std::move(dossier), liste = std::move(liste)] {
        auto const bilan = copierDocuments(magasin, dossier, liste);
        auto empreintes = Valeur::object();
        for (auto const& [id, empreinte] : bilan.empreintes) empreintes[id] = empreinte;
        return Valeur{{"copies", bilan.copies},
                      {"deja", bilan.deja},
                      {"manquants", enValeur(bilan.manquants)},
                      {"abimes", enValeur(bilan.abimes)},
                      {"empreintes", std::move(empreintes)}};
    };
}

Calcul secoursFichiersRestaurer(Services& s, Arguments const& a)
{
    auto liste = documents(a);
    auto dossier = s.secours().dossier();
    if (!dossier) throw Refus("Dossier de sauvegarde indisponible");
    return [magasin = s.disque().fichiers(), dossier = std::move(*dossier), liste = std::move(liste)] {
        auto const bilan = restaurerDocuments(magasin, dossier, liste);
        return Valeur{{"restaures", bilan.restaures},
                      {"manquants", enValeur(bilan.manquants)},
                      {"abimes", enValeur(bilan.abimes)}};
    };
}

Valeur fichiersPresents(Services& s, Arguments const& a)
{
    auto const& liste = a.valeur("ids");
    if (!liste.is_array()) throw Refus("Liste de documents attendue");
    std::vector<std::string> ids;
    for (auto const& id : liste) {
        if (!id.is_string()) throw Refus("Identifiant refusé");
        ids.push_back(id.get<std::string>());
    }
    return enValeur(documentsPresents(s.disque().fichiers(), ids));
}

}  // namespace tessane::lignes
