#pragma once
// From what the recogniser gives for a word (its upright box and its line's slope) to the
// text record of the page: centre, top edge and height, in pixels of the image.

#include "bridge/reponse.hpp"

#include <string>

namespace tessane::Lecteur {

// Pixel edges, y from the top; right and bottom excluded.
struct Boite {
    double gauche;
    double haut;
    double droite;
    double bas;
};

// The record {"t", "x", "y", "dx", "dy", "h"} of the slanted rectangle that fills `boite`
// and whose top edge rises `pente` pixels downwards per pixel to the right.
[[nodiscard]] Valeur motPose(std::string texte, Boite const& boite, double pente);

}  // namespace tessane::Lecteur
