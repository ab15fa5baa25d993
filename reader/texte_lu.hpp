#pragma once
// What recognition yields: pages of words, each word with its text and the slanted rectangle
// it fills, in pixels of the image that was recognised (y from the top).

#include <string>
#include <vector>

namespace tessane::Lecteur {

struct Mot {
    std::string texte;
    double x = 0;  // the centre
    double y = 0;
    double dx = 0;  // the top edge, from its left end to its right end
    double dy = 0;
    double hauteur = 0;  // across the top edge

    [[nodiscard]] bool operator==(Mot const&) const = default;
};

struct Page {
    std::vector<Mot> mots;  // in reading order

    [[nodiscard]] bool operator==(Page const&) const = default;
};

}  // namespace tessane::Lecteur
