#include "reader/couche_texte.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <poppler-page.h>

namespace tessane::Lecteur {

namespace {

// Below this many words, recognising the page costs little and risks nothing.
constexpr std::size_t MOTS_MIN = 3;
// A grey level darker than this is ink; darker than the second, solid ink that text must hold.
constexpr int ENCRE = 160;
constexpr int ENCRE_PLEINE = 100;
// Share of the solid ink that the words' boxes must hold: beyond it, text the layer lacks
// (a pasted scan) or a picture over the text.
constexpr double ENCRE_COUVERTE_MIN = 0.5;
// Share of the words that may have no ink under them (white on white, clipped).
constexpr double SANS_ENCRE_MAX = 0.05;
// Share of the sample line's words that recognition must read the same.
constexpr double ACCORD_MIN = 0.5;
// A few words suffice, and recognition's cost grows with the line's length.
constexpr std::size_t ECHANTILLON_MAX = 4;
// Slope beyond which a word's letters are not on its box's axis (about two degrees).
constexpr double PENTE_MAX = 0.035;

enum class Caracteres : std::uint8_t { texte, prives, douteux };

bool prive(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// What the word's characters are: text; only private codes (an icon font's pictures, no text);
// or something no real text holds, the sign of glyphs the layer could not map.
Caracteres caracteres(std::string const& texte)
{
    std::size_t prives = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < texte.size();) {
        auto const octet = static_cast<unsigned char>(texte[i]);
        int const n = octet < 0x80 ? 1 : octet < 0xE0 ? 2 : octet < 0xF0 ? 3 : 4;
        auto c = static_cast<char32_t>(n == 1 ? octet : octet & (0x7F >> n));
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < texte.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(texte[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(n);
        ++total;
        if (c == 0xFFFD || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Caracteres::douteux;
        if (prive(c)) ++prives;
    }
    if (prives == 0) return Caracteres::texte;
    return prives == total ? Caracteres::prives : Caracteres::douteux;
}

struct Boite {
    int gauche;  // pixels, right and bottom excluded
    int haut;
    int droite;
    int bas;

    [[nodiscard]] bool vide() const { return droite <= gauche || bas <= haut; }
};

Boite dansLImage(MotDeCouche const& mot, Image const& image)
{
    // A pixel of margin: the font's box may be a hair short of an accent or a descender.
    return {.gauche = std::max(0, static_cast<int>(std::floor(mot.gauche)) - 1),
            .haut = std::max(0, static_cast<int>(std::floor(mot.haut)) - 1),
            .droite = std::min(image.largeur, static_cast<int>(std::ceil(mot.droite)) + 1),
            .bas = std::min(image.hauteur, static_cast<int>(std::ceil(mot.bas)) + 1)};
}

// The smallest box holding the ink inside `boite`; empty when there is none.
Boite encre(Image const& image, Boite const& boite)
{
    Boite serree{.gauche = boite.droite, .haut = boite.bas, .droite = boite.gauche, .bas = boite.haut};
    for (int y = boite.haut; y < boite.bas; ++y) {
        auto const* const ligne = image.ligne(y);
        for (int x = boite.gauche; x < boite.droite; ++x) {
            if (ligne[x] >= ENCRE) continue;
            serree.gauche = std::min(serree.gauche, x);
            serree.droite = std::max(serree.droite, x + 1);
            serree.haut = std::min(serree.haut, y);
            serree.bas = std::max(serree.bas, y + 1);
        }
    }
    return serree;
}

Mot enregistrement(std::string texte, Boite const& b, int sens)
{
    auto const l = static_cast<double>(b.droite - b.gauche);
    auto const h = static_cast<double>(b.bas - b.haut);
    Mot mot{.texte = std::move(texte), .x = (b.gauche + b.droite) / 2.0, .y = (b.haut + b.bas) / 2.0};
    switch (sens) {
    case 1: mot.dy = h, mot.hauteur = l; break;
    case 2: mot.dx = -l, mot.hauteur = h; break;
    case 3: mot.dy = -h, mot.hauteur = l; break;
    default: mot.dx = l, mot.hauteur = h; break;
    }
    return mot;
}

// Whether the words' boxes hold most of the page's solid ink.
bool encreCouverte(Image const& image, std::vector<Boite> const& boites)
{
    std::vector<std::uint8_t> couvert(static_cast<std::size_t>(image.largeur) *
                                      static_cast<std::size_t>(image.hauteur));
    for (auto const& b : boites)
        for (int y = b.haut; y < b.bas; ++y)
            std::fill_n(couvert.begin() + static_cast<std::ptrdiff_t>(y) * image.largeur + b.gauche,
                        b.droite - b.gauche, 1);
    std::size_t pleine = 0;
    std::size_t dedans = 0;
    for (int y = 0; y < image.hauteur; ++y) {
        auto const* const ligne = image.ligne(y);
        auto const* const marque = couvert.data() + static_cast<std::ptrdiff_t>(y) * image.largeur;
        for (int x = 0; x < image.largeur; ++x) {
            if (ligne[x] >= ENCRE_PLEINE) continue;
            ++pleine;
            dedans += marque[x];
        }
    }
    return pleine == 0 || static_cast<double>(dedans) >= ENCRE_COUVERTE_MIN * static_cast<double>(pleine);
}

// The longest line of upright words, at most ECHANTILLON_MAX of them, as indices.
std::vector<std::size_t> ligneEchantillon(std::vector<Mot> const& mots, std::vector<int> const& sens)
{
    std::vector<std::size_t> meilleure;
    std::vector<std::size_t> courante;
    auto const garder = [&] {
        if (courante.size() > meilleure.size()) meilleure = courante;
        courante.clear();
    };
    for (std::size_t i = 0; i < mots.size(); ++i) {
        if (sens[i] != 0) {
            garder();
            continue;
        }
        if (!courante.empty()) {
            auto const& avant = mots[courante.back()];
            bool const memeLigne =
                std::abs(avant.y - mots[i].y) < std::min(avant.hauteur, mots[i].hauteur) / 2 && mots[i].x > avant.x;
            if (!memeLigne) garder();
        }
        courante.push_back(i);
    }
    garder();
    if (meilleure.size() > ECHANTILLON_MAX) meilleure.resize(ECHANTILLON_MAX);
    return meilleure;
}

// Whether recognition of the sample line, cut out of the rendered page, reads its words.
bool echantillonLu(std::vector<Mot> const& mots, std::vector<Boite> const& boites, std::vector<int> const& sens,
                   Image const& rendue, Reconnaitre const& reconnaitre)
{
    auto const ligne = ligneEchantillon(mots, sens);
    if (ligne.size() < 2) return false;
    Boite zone = boites[ligne.front()];
    double hauteur = 0;
    for (auto const i : ligne) {
        auto const& b = boites[i];
        zone = {std::min(zone.gauche, b.gauche), std::min(zone.haut, b.haut), std::max(zone.droite, b.droite),
                std::max(zone.bas, b.bas)};
        hauteur = std::max(hauteur, mots[i].hauteur);
    }
    // A margin of two line heights, as recognition expects around text (with less, it
    // stumbles on boxes reaching past the image).
    auto const marge = static_cast<int>(std::ceil(2 * hauteur));
    zone = {std::max(0, zone.gauche - marge), std::max(0, zone.haut - marge),
            std::min(rendue.largeur, zone.droite + marge), std::min(rendue.hauteur, zone.bas + marge)};
    // A view into the rendered pixels: nothing is copied.
    Image const extrait{.largeur = zone.droite - zone.gauche,
                        .hauteur = zone.bas - zone.haut,
                        .pas = rendue.pas,
                        .pixels = std::shared_ptr<unsigned char const>(
                            rendue.pixels, rendue.ligne(zone.haut) + static_cast<std::ptrdiff_t>(zone.gauche))};
    auto lus = reconnaitre(extrait);
    std::size_t accords = 0;
    for (auto const i : ligne) {
        auto const trouve = std::ranges::find(lus, mots[i].texte, &Mot::texte);
        if (trouve == lus.end()) continue;
        ++accords;
        lus.erase(trouve);
    }
    return static_cast<double>(accords) >= ACCORD_MIN * static_cast<double>(ligne.size());
}

}  // namespace

std::vector<MotDeCouche> motsDeLaPage(poppler::page const& page, double echelle)
{
    std::vector<MotDeCouche> mots;
    // The boxes are those of the page as displayed, its rotation applied, in points.
    for (auto const& boite : page.text_list()) {
        auto const utf8 = boite.text().to_utf8();
        auto const r = boite.bbox();
        MotDeCouche mot{.texte = std::string(utf8.begin(), utf8.end()),
                        .gauche = r.left() * echelle,
                        .haut = r.top() * echelle,
                        .droite = r.right() * echelle,
                        .bas = r.bottom() * echelle,
                        .sens = boite.rotation()};
        auto const n = boite.text().size();
        if (n >= 2) {
            auto const premier = boite.char_bbox(0);
            auto const dernier = boite.char_bbox(n - 1);
            auto const le = (dernier.left() + dernier.right() - premier.left() - premier.right()) / 2;
            auto const travers = (dernier.top() + dernier.bottom() - premier.top() - premier.bottom()) / 2;
            bool const couche = mot.sens % 2 == 0;
            mot.penche = std::abs(couche ? travers : le) > PENTE_MAX * std::abs(couche ? le : travers) + 0.5;
        }
        mots.push_back(std::move(mot));
    }
    return mots;
}

std::optional<std::vector<Mot>> motsFiables(std::vector<MotDeCouche> const& couche, Image const& rendue,
                                            Reconnaitre const& reconnaitre)
{
    std::vector<Mot> mots;
    std::vector<Boite> boites;
    std::vector<int> sens;
    std::size_t sansEncre = 0;
    for (auto const& mot : couche) {
        if (mot.penche) return std::nullopt;
        switch (caracteres(mot.texte)) {
        case Caracteres::douteux: return std::nullopt;
        case Caracteres::prives: continue;
        case Caracteres::texte: break;
        }
        auto const boite = dansLImage(mot, rendue);
        auto const serree = boite.vide() ? boite : encre(rendue, boite);
        if (serree.vide()) {
            ++sansEncre;
            continue;
        }
        mots.push_back(enregistrement(mot.texte, serree, mot.sens));
        boites.push_back(boite);
        sens.push_back(mot.sens);
    }
    if (mots.size() < MOTS_MIN) return std::nullopt;
    if (static_cast<double>(sansEncre) > SANS_ENCRE_MAX * static_cast<double>(mots.size() + sansEncre))
        return std::nullopt;
    if (!encreCouverte(rendue, boites)) return std::nullopt;
    if (!echantillonLu(mots, boites, sens, rendue, reconnaitre)) return std::nullopt;
    return mots;
}

}  // namespace tessane::Lecteur
