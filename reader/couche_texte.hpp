#pragma once
// The words that a born-digital PDF page already holds, taken instead of recognising its
// image when they can be trusted: same records, same pixels as the rendered page.

#include "reader/image.hpp"
#include "reader/texte_lu.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace poppler {
class page;
}

namespace tessane::Lecteur {

// One word of the layer, its box in pixels of the rendered page (y from the top).
struct MotDeCouche {
    std::string texte;
    double gauche = 0;
    double haut = 0;
    double droite = 0;
    double bas = 0;
    int sens = 0;         // quarter turns clockwise of its reading direction, 0 to 3
    bool penche = false;  // its letters leave the box's axis: the box cannot place it
};

// The layer's words in reading order, `echelle` pixels per point of the page as displayed.
[[nodiscard]] std::vector<MotDeCouche> motsDeLaPage(poppler::page const& page, double echelle);

// Recognition of a small part of the page, to check that the layer says what the page shows.
using Reconnaitre = std::function<std::vector<Mot>(Image const&)>;

// The layer's words as records, each box tightened to its ink on the rendered page, or
// nothing when the layer cannot be trusted: too few words, characters with no meaning
// (unmapped glyphs, replacement or control characters, private codes inside a word), words
// with no ink under them or at a slant, or a sample line that recognition reads otherwise
// (a hidden layer over a scan that disagrees, glyphs mapped to the wrong letters).
[[nodiscard]] std::optional<std::vector<Mot>> motsFiables(std::vector<MotDeCouche> const& couche, Image const& rendue,
                                                          Reconnaitre const& reconnaitre);

}  // namespace tessane::Lecteur
