#pragma once
// The reader tests' documents: a small French invoice, its other formats, and the PDF tools
// that turn, lock and read back a PDF.

#include "tests/support/dessin.hpp"

#include <string_view>
#include <vips/vips8>

namespace tessane::test {

// The invoice: six lines on a page of 300 × 200 points.
inline constexpr double LARGEUR_FACTURE = 300;
inline constexpr double HAUTEUR_FACTURE = 200;
std::vector<MotDessine> facture(cairo_t* cr);
[[nodiscard]] PageDessinee pageFacture();

// Starts the image library for the tests' own use of it.
void vipsPret();
// The bytes re-encoded by suffix (".jpg", ".webp", ".gif", ".heic"…), after an optional edit.
[[nodiscard]] std::string convertir(std::string_view octets, std::string const& suffixe,
                                    std::function<vips::VImage(vips::VImage)> const& retouche = {});

// PDF tools run as real programs, through files in a temporary folder.
[[nodiscard]] std::string pdfTourne(std::string_view octets, int degres);
[[nodiscard]] std::string pdfVerrouille(std::string_view octets, std::string const& motDePasse);
// The words of the PDF's text layer with their boxes, in points, from `pdftotext -bbox`.
[[nodiscard]] std::vector<MotDessine> motsDuPdf(std::string_view octets);

}  // namespace tessane::test
