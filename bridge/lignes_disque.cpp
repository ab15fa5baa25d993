// Rows of the data store: the data file, attached files, invoice filing.

#include "bridge/lignes.hpp"

namespace tessane::lignes {

Valeur charger(Services& s, Arguments const&)
{
    auto texte = s.disque().charger();
    return texte ? Valeur(std::move(*texte)) : Valeur(nullptr);
}

Valeur enregistrer(Services& s, Arguments const& a)
{
    s.disque().enregistrer(a.texte("texte"));
    return true;
}

Valeur mettreFichier(Services& s, Arguments const& a)
{
    auto const octets = a.octets();
    s.disque().mettre(a.texte("id"), octets, a.texte("nom"), a.texte("type"));
    return true;
}

Valeur lireFichier(Services& s, Arguments const& a)
{
    auto fichier = s.disque().lire(a.texte("id"));
    if (!fichier) return nullptr;
    return Valeur{
        {"nom", std::move(fichier->nom)}, {"type", std::move(fichier->type)}, {"b64", std::move(fichier->b64)}};
}

Valeur supprimerFichier(Services& s, Arguments const& a)
{
    s.disque().supprimer(a.texte("id"));
    return true;
}

Valeur classer(Services& s, Arguments const& a)
{
    auto const octets = a.octets();
    return s.disque().classer(a.texte("entreprise"), a.texte("mois"), a.texte("nom"), octets);
}

}  // namespace tessane::lignes
