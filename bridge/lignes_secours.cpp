// Rows of the backups.

#include "bridge/lignes.hpp"

namespace tessane::lignes {

Valeur secoursEtat(Services& s, Arguments const&)
{
    auto const etat = s.secours().etat();
    Valeur rapport{{"possible", true}, {"choisi", etat.choisi}, {"pret", etat.pret}, {"nom", etat.nom}};
    if (etat.choisi) rapport["perdu"] = etat.perdu;
    return rapport;
}

Valeur secoursLister(Services& s, Arguments const&)
{
    auto liste = Valeur::array();
    for (auto& entree : s.secours().lister()) {
        liste.push_back({{"nom", std::move(entree.nom)}, {"origine", std::move(entree.origine)}});
    }
    return liste;
}

Valeur secoursEcrire(Services& s, Arguments const& a)
{
    s.secours().ecrire(a.texte("nom"), a.texte("texte"));
    return true;
}

Valeur secoursLire(Services& s, Arguments const& a)
{
    return s.secours().lire(a.texte("nom"), a.texte("origine"));
}

Valeur secoursSupprimer(Services& s, Arguments const& a)
{
    s.secours().supprimer(a.texte("nom"));
    return true;
}

Valeur secoursMettreDeCote(Services& s, Arguments const& a)
{
    return s.secours().mettreDeCote(a.texte("nom"), a.texte("texte"));
}

}  // namespace tessane::lignes
