#pragma once
// Documents made by the tests themselves: a small French invoice drawn with known words at
// known places, as a born-digital PDF and as images in every format the reader takes.

#include <cairo.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <vips/vips8>

namespace tessane::test {

// One drawn word: its ink box, centre and size, in points from the page's top-left corner.
struct MotDessine {
    std::string texte;
    double x;
    double y;
    double largeur;
    double hauteur;
};

using Dessin = std::function<std::vector<MotDessine>(cairo_t*)>;

struct PageDessinee {
    double largeur;  // points
    double hauteur;
    Dessin dessin;
};

// Lines of text from a left margin, one word at a time so that each word's box is known;
// baselines `interligne` font sizes apart.
[[nodiscard]] std::vector<MotDessine> lignes(cairo_t* cr, std::vector<std::string> const& textes, double taille,
                                             double gauche = 20, double premiereLigne = 34, double interligne = 1.7);

// The invoice: six lines on a page of 300 × 200 points.
inline constexpr double LARGEUR_FACTURE = 300;
inline constexpr double HAUTEUR_FACTURE = 200;
[[nodiscard]] std::vector<MotDessine> facture(cairo_t* cr);
[[nodiscard]] PageDessinee pageFacture();

// Starts the image library for the tests' own use of it.
void vipsPret();

[[nodiscard]] std::string pdf(std::vector<PageDessinee> const& pages);
// PNG of the page drawn at `echelle` pixels per point, on white.
[[nodiscard]] std::string png(PageDessinee const& page, double echelle);
// The bytes re-encoded by suffix (".jpg", ".webp", ".gif", ".heic"…), after an optional edit.
[[nodiscard]] std::string convertir(std::string_view octets, std::string const& suffixe,
                                    std::function<vips::VImage(vips::VImage)> const& retouche = {});

// PDF tools run as real programs, through files in a temporary folder.
[[nodiscard]] std::string pdfTourne(std::string_view octets, int degres);
[[nodiscard]] std::string pdfVerrouille(std::string_view octets, std::string const& motDePasse);
// The words of the PDF's text layer with their boxes, in points, from `pdftotext -bbox`.
[[nodiscard]] std::vector<MotDessine> motsDuPdf(std::string_view octets);

}  // namespace tessane::test
