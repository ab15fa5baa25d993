#include "reader/geometrie.hpp"

#include <cmath>
#include <utility>

namespace tessane::Lecteur {

Mot motPose(std::string texte, Boite const& boite, double pente)
{
    auto const largeurBoite = boite.droite - boite.gauche;
    auto const hauteurBoite = boite.bas - boite.haut;
    auto const angle = std::atan(std::isfinite(pente) ? pente : 0.0);
    auto const c = std::cos(angle);
    auto const s = std::abs(std::sin(angle));

    // A rectangle of length L and height H turned by the angle fills a box of
    // L·c + H·s by L·s + H·c: solve for L and H.
    auto longueur = largeurBoite;
    auto hauteur = hauteurBoite;
    auto sens = 0.0;
    auto const determinant = c * c - s * s;
    if (s > 0 && determinant > 0.5) {
        auto const l = (largeurBoite * c - hauteurBoite * s) / determinant;
        auto const h = (hauteurBoite * c - largeurBoite * s) / determinant;
        // A slope that the box cannot hold (a short word on a badly estimated line) is ignored.
        if (l > 0 && h > 0) {
            longueur = l;
            hauteur = h;
            sens = angle;
        }
    }
    return Mot{.texte = std::move(texte),
               .x = (boite.gauche + boite.droite) / 2,
               .y = (boite.haut + boite.bas) / 2,
               .dx = longueur * std::cos(sens),
               .dy = longueur * std::sin(sens),
               .hauteur = hauteur};
}

}  // namespace tessane::Lecteur
