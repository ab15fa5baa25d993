// Backup files in the chosen folder, the daily copies and the set-aside folder.

#include "backup/secours.hpp"
#include "common/chemins.hpp"
#include "common/erreurs.hpp"
#include "common/fichiers.hpp"
#include "product/constantes.hpp"

#include <algorithm>

namespace tessane {

namespace {

bool avantQuelqueChose(std::string_view nom)
{
    return nom.find("-avant-restauration-") != std::string_view::npos ||
           nom.find("-avant-maj-") != std::string_view::npos;
}

// When a copy was made, from its name: the date, then the time for the "-avant-" kinds.
// Ranking set-aside copies of every kind on this, rather than on the whole name, keeps
// the newest ones whatever their kind.
std::string moment(std::string_view nom)
{
    auto const base = nom.substr(0, nom.size() - std::string_view(".json").size());
    if (avantQuelqueChose(nom)) return std::string(base.substr(base.size() - 17));
    return std::string(base.substr(base.size() - 10)) + "-000000";
}

}  // namespace

std::vector<EntreeSecours> Secours::lister() const
{
    std::vector<EntreeSecours> liste;
    auto const ajouter = [&](Chemin const& dossier, bool (*test)(std::string_view), std::string_view origine) {
        for (auto& nom : fichiers::noms(dossier)) {
            if (test(nom)) liste.push_back({.nom = std::move(nom), .origine = std::string(origine)});
        }
    };
    if (auto const choisi = dossier()) ajouter(*choisi, lisible, "dossier");
    ajouter(copies_, copieMac, "copies");
    ajouter(interne_, aNous, "interne");
    return liste;
}

void Secours::ecrire(std::string_view nom, std::string_view texte)
{
    if (!aNous(nom)) throw Refus("Nom refusé");
    auto const dossier = pret();
    // The chosen folder may be shared with other computers: only our own writes, old
    // enough that none can still be at work, are cleared.
    fichiers::nettoyerTemporairesAnciens(dossier, aNous, TEMPORAIRE_ABANDONNE);
    // Backups keep the folder's usual rights: another computer, whose user is another
    // account, must be able to read them back.
    fichiers::ecrireAtomique(dossier / std::string(nom), texte, fichiers::Remplacement::remplacer,
                             fichiers::Droits::usuels);
}

std::string Secours::lire(std::string_view nom, std::string_view origine) const
{
    Chemin dossier;
    bool accepte = false;
    if (origine == "copies") {
        dossier = copies_;
        accepte = copieMac(nom);
    } else if (origine == "interne") {
        dossier = interne_;
        accepte = aNous(nom);
    } else if (auto const choisi = this->dossier()) {
        dossier = *choisi;
        accepte = lisible(nom);
    }
    if (!accepte) throw Refus("Fichier refusé");
    return fichiers::lireTexte(dossier / std::string(nom));
}

void Secours::supprimer(std::string_view nom)
{
    if (!aNous(nom)) throw Refus("Nom refusé");
    fichiers::supprimer(pret() / std::string(nom));
}

std::string Secours::mettreDeCote(std::string_view nom, std::string_view texte)
{
    if (!aNous(nom) || !avantQuelqueChose(nom)) throw Refus("Nom refusé");
    std::optional<Chemin> choisi;
    try {
        choisi = pret();
    } catch (Refus const&) {
        choisi.reset();
    }
    if (choisi) {
        fichiers::ecrireAtomique(*choisi / std::string(nom), texte, fichiers::Remplacement::remplacer,
                                 fichiers::Droits::usuels);
        return "dans « " + std::string(dernierComposant(choisi->native())) + " »";
    }
    fichiers::creerDossiers(interne_, fichiers::Droits::prives);
    fichiers::ecrireAtomique(interne_ / std::string(nom), texte);
    garderLesPlusRecentes(nom);
    return "dans les données d’" + std::string(NOM_OUTIL) + " de ce Mac";
}

void Secours::garderLesPlusRecentes(std::string_view ecrite) const
{
    std::vector<std::pair<std::string, std::string>> copies;  // (moment, name)
    for (auto& nom : fichiers::noms(interne_)) {
        if (aNous(nom) && nom != ecrite) copies.emplace_back(moment(nom), std::move(nom));
    }
    // The copy just written is kept whatever its date: it is the one the user was told about.
    if (copies.size() + 1 <= MISES_DE_COTE_GARDEES) return;
    std::sort(copies.begin(), copies.end());
    auto const enTrop = copies.size() + 1 - MISES_DE_COTE_GARDEES;
    for (std::size_t i = 0; i < enTrop; ++i) fichiers::supprimerSansErreur(interne_ / copies[i].second);
}

}  // namespace tessane
