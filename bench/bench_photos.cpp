// Reading photographed and unevenly scanned invoices: the reader against the recogniser's own
// command on the same image files, in words read exactly and in time.

#include "bench/commande_reconnaissance.hpp"
#include "bench/ratios.hpp"
#include "reader/lecteur.hpp"
#include "tests/support/demarrage.hpp"
#include "tests/support/dessin.hpp"
#include "tests/support/dossier_temporaire.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vips/vips8>

namespace tessane::banc {

namespace {

constexpr double ECHELLE = 2.5;  // pixels per point: a 12-megapixel phone frames an A4 page about so

// Builds the page every image shows: seven header lines, eighteen article lines from a generator
// seeded at 42 so every run draws the same words, and two total lines that are fixed text, not
// sums of the rows.
test::PageDessinee facture()
{
    std::vector<std::string> lignes{"Imprimerie Vasseur & Fils",
                                    "27 avenue Jean Jaurès, 31000 Toulouse",
                                    "SIRET 512 876 443 00018 TVA FR61512876443",
                                    "Facture F-2025-0342 du 3 février 2025",
                                    "Échéance : 5 mars 2025, virement",
                                    "Client : Atelier Morel, 8 rue Pargaminières, 31000 Toulouse",
                                    "Désignation Qté Prix unitaire Montant HT"};
    static char const* const ARTICLES[] = {"Cartes de visite 350 g",  "Flyers A5 recto verso", "Affiches A2 couleur",
                                           "Enveloppes C5 imprimées", "Papier à en-tête 90 g", "Tampon encreur",
                                           "Brochures 16 pages",      "Étiquettes adhésives"};
    std::mt19937 alea{42};
    for (int i = 0; i < 18; ++i) {
        auto const quantite = static_cast<unsigned>(1 + alea() % 500);
        auto const prix = static_cast<unsigned>(5 + alea() % 3000);
        char texte[160];
        // Cents print as euros with a comma: a price of 1234 cents and a quantity of 3 give
        // "12,34" and an amount of 3702 cents, "37,02"; the largest amount, 500 × 3004, fits in
        // unsigned.
        std::snprintf(texte, sizeof texte, "%s %u %u,%02u %u,%02u", ARTICLES[alea() % std::size(ARTICLES)], quantite,
                      prix / 100, prix % 100, quantite * prix / 100, quantite * prix % 100);
        lignes.emplace_back(texte);
    }
    lignes.emplace_back("Total HT 18 452,37 € TVA 20 % 3 690,47 €");
    lignes.emplace_back("Total TTC 22 142,84 € IBAN FR76 3000 4000 0312 3456 7890 143");
    // The lines are captured by value because the drawing is called later, when measured and
    // rendered, after this vector is gone.
    return {.largeur = 595, .hauteur = 842, .dessin = [lignes](cairo_t* cr) {
                return test::lignes(cr, lignes, 10, 50, 60, 1.8);
            }};
}

// Light falling from one corner: the far side of the page is `assombri` darker and flatter.
vips::VImage eclairage(vips::VImage const& page, double assombri)
{
    // xyz gives each pixel its x in band 0 and y in band 1, so distance runs from 0 at the
    // top-left corner to nearly 1 at the bottom-right.
    auto const rampe = vips::VImage::xyz(page.width(), page.height());
    auto const distance = (rampe[0] / page.width() + rampe[1] / page.height()) / 2;
    // Pixels are pulled toward 40: with assombri 0.55 at the far corner, white 255 becomes 255 ×
    // 0.45 + 22 ≈ 137 and black becomes 22.
    return page * (1 - distance * assombri) + distance * assombri * 40;
}

vips::VImage bruit(vips::VImage const& page, double ecart)
{
    // The fixed seed gives the same grain on every run; the sum goes back to 8-bit pixels.
    return (page + vips::VImage::gaussnoise(page.width(), page.height(),
                                            vips::VImage::option()->set("sigma", ecart)->set("seed", 7)))
        .cast(VIPS_FORMAT_UCHAR);
}

vips::VImage tourner(vips::VImage const& page, double degres)
{
    return page.rotate(degres, vips::VImage::option()->set("background", std::vector<double>{255.0}));
}

// One test image in two forms, a path for the command and the file's bytes with their MIME type
// for the reader, so both read the very same JPEG.
struct Document {
    std::string nom;
    std::string fichier;  // on disk, for the command
    std::string octets;   // for the reader
    std::string type;
};

// The order of ajouter calls sets each image's index in liste, and the BENCHMARK_CAPTURE lines
// pass those indices, 0 to 3, so the two must stay in step.
struct Documents {
    test::DossierTemporaire dossier{"tessane-photos"};
    std::vector<std::string> attendus;  // the drawn words
    std::vector<Document> liste;

    Documents()
    {
        if (VIPS_INIT("bench") != 0) throw std::runtime_error("vips");
        auto const dessin = facture();
        // Expected words come from measuring the same drawing that is rendered below, so they
        // match what the image shows.
        for (auto const& mot : test::mesurer(dessin.dessin)) attendus.push_back(mot.texte);
        auto const png = test::png(dessin, ECHELLE);
        auto const propre =
            vips::VImage::new_from_buffer(png.data(), png.size(), "").colourspace(VIPS_INTERPRETATION_B_W)[0];
        // A clean scan; an uneven one, a little askew and darker on one side; a phone photo,
        // askew, shaded, soft, grainy and compressed; one out of focus and compressed harder.
        ajouter("scanPropre", propre, 95);
        ajouter("scanInegal", tourner(eclairage(propre, 0.55), 1.2), 90);
        // Noise comes after the blur so the grain stays sharp on a soft image; the 0.8 scale
        // brings 2.5 pixels per point down to 2.
        ajouter("photo",
                bruit(tourner(eclairage(propre, 0.7), -2.5).gaussblur(1.1), 9)
                    .similarity(vips::VImage::option()->set("scale", 0.8)),
                70);
        ajouter("photoFloue", bruit(tourner(eclairage(propre, 0.6), -1.5).gaussblur(1.3), 4), 60);
    }

    // The file is read back so the reader's bytes are exactly what the command will open.
    void ajouter(std::string const& nom, vips::VImage const& image, int qualite)
    {
        auto const fichier = (dossier.chemin() / (nom + ".jpg")).string();
        image.cast(VIPS_FORMAT_UCHAR).jpegsave(fichier.c_str(), vips::VImage::option()->set("Q", qualite));
        std::ifstream entree{fichier, std::ios::binary};
        std::ostringstream octets;
        octets << entree.rdbuf();
        liste.push_back({.nom = nom, .fichier = fichier, .octets = octets.str(), .type = "image/jpeg"});
    }
};

Documents const& documents()
{
    static Documents const d;
    return d;
}

// Share of the drawn words found with the same text among those read, each read word used once.
double exacts(std::vector<std::string> const& attendus, std::vector<std::string> const& lus)
{
    // Read words are counted so an expected word matches only as often as it was read: expected
    // {20, 20, TVA} against read {20, TVA, TVA} gives 2 of 3; positions are ignored.
    std::map<std::string, int> restants;
    for (auto const& mot : lus) ++restants[mot];
    std::size_t trouves = 0;
    for (auto const& mot : attendus) {
        auto const i = restants.find(mot);
        if (i == restants.end() || i->second == 0) continue;
        --i->second;
        ++trouves;
    }
    return static_cast<double>(trouves) / static_cast<double>(attendus.size());
}

// The recogniser's command, with the reader's languages and settings but the system's models;
// its words from tsv.
std::vector<std::string> commande(std::string const& image, std::string const& sortie)
{
    test::Demarrage d;
    d.arguments = argumentsCommande(image, sortie);
    d.groupe = false;
    if (test::attendreFin(test::demarrer(d)) != 0) throw std::runtime_error("la commande tesseract a échoué");
    std::ifstream tsv{sortie + ".tsv"};
    std::vector<std::string> mots;
    std::string ligne;
    std::getline(tsv, ligne);  // the header
    while (std::getline(tsv, ligne)) {
        auto const tab = ligne.rfind('\t');
        // Only level-5 rows, tesseract's word rows, are kept; their text is the last column.
        if (tab == std::string::npos || ligne.compare(0, 2, "5\t") != 0) continue;
        auto mot = ligne.substr(tab + 1);
        if (!mot.empty()) mots.push_back(mot);
    }
    return mots;
}

void lecteur(benchmark::State& etat, std::size_t i)
{
    auto const& d = documents();
    auto const& document = d.liste.at(i);
    // The untimed first read keeps any first-call cost out of the timing; accuracy comes from the
    // last read, after the loop.
    auto pages = Lecteur::lire(document.octets, document.type);
    for (auto _ : etat) pages = Lecteur::lire(document.octets, document.type);
    std::vector<std::string> lus;
    for (auto const& page : pages)
        for (auto const& mot : page.mots) lus.push_back(mot.texte);
    etat.counters["exacts_pct"] = exacts(d.attendus, lus) * 100;
}

void plancherCommande(benchmark::State& etat, std::size_t i)
{
    auto const& d = documents();
    auto const& document = d.liste.at(i);
    auto const sortie = (d.dossier.chemin() / "sortie").string();
    std::vector<std::string> lus;
    // Each iteration starts the whole command process and overwrites the same output; the last
    // run's words give the accuracy.
    for (auto _ : etat) lus = commande(document.fichier, sortie);
    etat.counters["exacts_pct"] = exacts(d.attendus, lus) * 100;
}

// The reader runs as lireTexte/<image>, the command under its default name
// plancherCommande/<image>; the declarations below look both up by these names.
BENCHMARK_CAPTURE(lecteur, scanPropre, 0)->Name("lireTexte/scanPropre")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherCommande, scanPropre, 0)->Apply(reglerMesure);
BENCHMARK_CAPTURE(lecteur, scanInegal, 1)->Name("lireTexte/scanInegal")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherCommande, scanInegal, 1)->Apply(reglerMesure);
BENCHMARK_CAPTURE(lecteur, photo, 2)->Name("lireTexte/photo")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherCommande, photo, 2)->Apply(reglerMesure);
BENCHMARK_CAPTURE(lecteur, photoFloue, 3)->Name("lireTexte/photoFloue")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherCommande, photoFloue, 3)->Apply(reglerMesure);

// Time goals: no slower than the command; accuracy goals: as many words exact as the command
// (the counter's ratio, command over reader, at most 1).
[[maybe_unused]] bool const DECLARES = [] {
    // Accuracy swaps the roles: a command at 90% against a reader at 95% gives 90/95 ≈ 0.95,
    // within the goal of 1.
    for (auto const* const nom : {"scanPropre", "scanInegal", "photo", "photoFloue"}) {
        std::string const mesure = std::string("lireTexte/") + nom;
        std::string const plancher = std::string("plancherCommande/") + nom;
        declarer({.libelle = std::string("lireTexte, ") + nom + ", temps",
                  .mesure = mesure,
                  .plancher = plancher,
                  .objectif = 1.0});
        declarer({.libelle = std::string("lireTexte, ") + nom + ", mots exacts, la commande sur le lecteur",
                  .mesure = plancher,
                  .plancher = mesure,
                  .objectif = 1.0,
                  .compteur = "exacts_pct",
                  .unite = "%"});
    }
    // Returning true lets the declarations run while this namespace-scope constant is initialised,
    // before main runs any benchmark.
    return true;
}();

}  // namespace

}  // namespace tessane::banc
