#pragma once
// From what the recogniser gives for a word (its upright box and its line's slope) to the
// word read: centre, top edge and height, in pixels of the image.

#include "reader/texte_lu.hpp"

#include <string>

namespace tessane::Lecteur {

// Pixel edges, y from the top; right and bottom excluded.
struct Boite {
    double gauche;
    double haut;
    double droite;
    double bas;
};

// The word on the slanted rectangle that fills `boite` and whose top edge rises `pente`
// pixels downwards per pixel to the right.
[[nodiscard]] Mot motPose(std::string texte, Boite const& boite, double pente);

}  // namespace tessane::Lecteur
