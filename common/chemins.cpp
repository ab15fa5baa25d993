#include "common/chemins.hpp"

#include <algorithm>

namespace tessane {

std::string_view dernierComposant(std::string_view chemin) noexcept
{
    if (chemin.empty()) return chemin;
    auto const fin = chemin.find_last_not_of('/');
    if (fin == std::string_view::npos) return chemin.substr(0, 1);
    chemin = chemin.substr(0, fin + 1);
    auto const barre = chemin.rfind('/');
    return barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
}

NomDecoupe decouperNom(std::string_view nom) noexcept
{
    auto const point = nom.rfind('.');
    if (point == std::string_view::npos) return {.radical = nom, .extension = {}};
    return {.radical = nom.substr(0, point), .extension = nom.substr(point + 1)};
}

std::string minusculesAscii(std::string_view texte)
{
    std::string resultat{texte};
    std::transform(resultat.begin(), resultat.end(), resultat.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return resultat;
}

}  // namespace tessane
