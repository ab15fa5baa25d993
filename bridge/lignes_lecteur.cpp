// Row of text recognition: the document is decoded here, on the main thread; the reading
// itself runs on a worker.

#include "bridge/lignes.hpp"
#include "bridge/valeurs.hpp"

#include "reader/lecteur.hpp"

#include <string>

namespace tessane {

Valeur enValeur(Lecteur::Mot const& mot)
{
    return Valeur{{"t", mot.texte}, {"x", mot.x}, {"y", mot.y}, {"dx", mot.dx}, {"dy", mot.dy}, {"h", mot.hauteur}};
}

Valeur enValeur(Lecteur::Page const& page)
{
    auto mots = Valeur::array();
    for (auto const& mot : page.mots) mots.push_back(enValeur(mot));
    return Valeur{{"mots", std::move(mots)}};
}

Valeur enValeur(std::vector<Lecteur::Page> const& pages)
{
    auto liste = Valeur::array();
    for (auto const& page : pages) liste.push_back(enValeur(page));
    return liste;
}

namespace lignes {

Calcul lireTexte(Services&, Arguments const& a)
{
    auto octets = a.octets();
    std::string type{a.texte("type")};
    return [octets = std::move(octets), type = std::move(type)] { return enValeur(Lecteur::lire(octets, type)); };
}

}  // namespace lignes

}  // namespace tessane
