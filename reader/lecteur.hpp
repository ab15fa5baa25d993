#pragma once
// Reading received documents: the printed text of a PDF or an image, word by word, with
// each word's position, size and slant in pixels of the image that was recognised.

#include "bridge/reponse.hpp"
#include "reader/image.hpp"

#include <string_view>
#include <vector>

namespace tessane::Lecteur {

inline constexpr std::string_view TYPE_PDF = "application/pdf";
inline constexpr std::size_t PAGES_LUES = 3;

// One record {"mots": [...]} per page read, in page order: up to the first three pages of a
// PDF (type exactly "application/pdf"), else the one image of an image file. Raises Illisible
// when the document cannot be opened, and the recogniser's failure on any page.
[[nodiscard]] Valeur lire(std::string_view document, std::string_view type);

// The images that `lire` recognises; pages that cannot be rendered are left out.
[[nodiscard]] std::vector<Image> images(std::string_view document, std::string_view type);

// The text records {"t", "x", "y", "dx", "dy", "h"} of one image, in reading order.
[[nodiscard]] Valeur mots(Image const& image);

}  // namespace tessane::Lecteur
