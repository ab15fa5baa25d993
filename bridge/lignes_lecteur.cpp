// Row of text recognition: the document is decoded here, on the main thread; the reading
// itself runs on a worker.

#include "bridge/lignes.hpp"

#include "reader/lecteur.hpp"

#include <string>

namespace tessane::lignes {

Calcul lireTexte(Services&, Arguments const& a)
{
    auto octets = a.octets();
    std::string type{a.texte("type")};
    return [octets = std::move(octets), type = std::move(type)] { return Lecteur::lire(octets, type); };
}

}  // namespace tessane::lignes
