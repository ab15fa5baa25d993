// Reading a received invoice: the reader against the recogniser's own command on the same
// rendered images, one page after another; and what it reads against the PDF's text layer,
// which it reads itself for a born-digital PDF.

#include "bench/commande_reconnaissance.hpp"
#include "bench/materiel.hpp"
#include "bench/ratios.hpp"
#include "reader/lecteur.hpp"
#include "tests/support/demarrage.hpp"
#include "tests/support/dessin.hpp"
#include "tests/support/mediane.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glib.h>
#include <memory>
#include <poppler-document.h>
#include <poppler-page.h>
#include <random>
#include <vips/vips8>

namespace tessane::banc {

namespace {

// A4 in points; multiplied by ECHELLE_A4 they give pixels, 595 × 3 = 1785 wide.
constexpr double A4_LARGEUR = 595;
constexpr double A4_HAUTEUR = 842;
constexpr double ECHELLE_A4 = 3;  // min(3500 / 842, 3)

std::string euros(unsigned centimes)
{
    char texte[32];
    // Cents to a French amount: 1234 gives "12,34", 5 gives "0,05".
    std::snprintf(texte, sizeof texte, "%u,%02u", centimes / 100, centimes % 100);
    return texte;
}

// An A4 invoice page of a bakery supplier: header, customer, 28 item lines, totals.
test::PageDessinee pageFacture(int numero)
{
    static char const* const ARTICLES[] = {
        "Pain de campagne 1 kg", "Baguette tradition", "Croissant au beurre", "Pain au chocolat",
        "Brioche tressée",       "Farine de blé T65",  "Levure fraîche",      "Sucre en poudre",
        "Beurre doux AOP",       "Chocolat noir 70 %", "Amandes effilées",    "Confiture d'abricot",
        "Miel de lavande",       "Sel de Guérande",    "Pâte feuilletée",     "Crème fraîche épaisse"};
    // Seeded with the page number, so each page has the same lines on every run.
    std::mt19937 alea{static_cast<unsigned>(numero)};
    std::vector<std::string> lignes{"Boulangerie Lemoine SARL",
                                    "12 rue des Tilleuls, 69003 Lyon",
                                    "SIRET 812 345 678 00021 TVA FR32812345678",
                                    "Facture 2024-0117, page " + std::to_string(numero) + " sur 3",
                                    "Date : 14 mars 2024 Échéance : 13 avril 2024",
                                    "Client : Épicerie du Marché, 4 place Bellecour, 69002 Lyon",
                                    "Désignation Quantité Prix unitaire Montant HT"};
    unsigned total = 0;
    for (int i = 0; i < 28; ++i) {
        // Quantities 1 to 40 and unit prices 50 to 2549 cents; 28 lines stay at most 2,854,880
        // cents, well inside unsigned.
        auto const quantite = static_cast<unsigned>(1 + alea() % 40);
        auto const prix = static_cast<unsigned>(50 + alea() % 2500);
        total += quantite * prix;
        lignes.push_back(std::string(ARTICLES[alea() % std::size(ARTICLES)]) + " " + std::to_string(quantite) + " " +
                         euros(prix) + " " + euros(quantite * prix));
    }
    lignes.push_back("Total HT " + euros(total) + " €");
    // VAT in whole cents, rounded down: 10000 gives 550.
    lignes.push_back("TVA 5,5 % " + euros(total * 55 / 1000) + " €");
    lignes.push_back("Règlement par virement sous 30 jours.");
    // The lambda keeps its own copy of the lines, since the page is drawn after this function
    // returns.
    return {.largeur = A4_LARGEUR, .hauteur = A4_HAUTEUR, .dessin = [lignes](cairo_t* cr) {
                return test::lignes(cr, lignes, 10, 50, 60, 1.8);
            }};
}

// The documents, made once: the PDF, its pages as the reader renders them, saved as grey PNG
// files for the command.
struct Documents {
    test::DossierTemporaire dossier{"tessane-banc"};
    std::string pdf;
    std::vector<std::string> pages;  // PNG files
    std::string png;                 // the first page's PNG, as an image document

    Documents()
    {
        // vips must be started before the images below are written.
        if (VIPS_INIT("bench") != 0) throw std::runtime_error("vips");
        pdf = test::pdf({pageFacture(1), pageFacture(2), pageFacture(3)});
        auto const images = Lecteur::images(pdf, Lecteur::TYPE_PDF);
        for (std::size_t i = 0; i < images.size(); ++i) {
            auto const& image = images[i];
            std::string pixels;
            // Copies width bytes of each row so the buffer is exactly width × height
            // single-channel bytes, as new_from_memory is told.
            for (int y = 0; y < image.hauteur; ++y)
                pixels.append(reinterpret_cast<char const*>(image.ligne(y)), static_cast<std::size_t>(image.largeur));
            auto const chemin = (dossier.chemin() / ("page" + std::to_string(i + 1) + ".png")).string();
            vips::VImage::new_from_memory(pixels.data(), pixels.size(), image.largeur, image.hauteur, 1,
                                          VIPS_FORMAT_UCHAR)
                .write_to_file(chemin.c_str());
            pages.push_back(chemin);
        }
        // The first page's PNG bytes also serve as the image document for lireImage.
        png = contenuFichier(pages.front());
    }

    static std::string contenuFichier(std::string const& chemin)
    {
        gchar* texte = nullptr;
        gsize taille = 0;
        if (!g_file_get_contents(chemin.c_str(), &texte, &taille, nullptr)) throw std::runtime_error(chemin);
        std::string octets{texte, taille};
        g_free(texte);
        return octets;
    }
};

Documents const& documents()
{
    // Built on the first call, so rendering and writing files happen once for all benchmarks.
    static Documents const d;
    return d;
}

enum class Fils : std::uint8_t {
    parDefaut,  // the command as it comes: its OpenMP teams use every core for one page
    un,         // OMP_THREAD_LIMIT=1, the setting advised for running several at once
};

// The recogniser's command on one image, with the reader's settings: same languages, LSTM
// only, no dictionaries, words with their boxes (tsv).
bool commande(std::string const& image, std::string const& sortie, Fils fils)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> changements;
    // Only the single-thread variant changes the environment; the default one runs with it as
    // inherited.
    if (fils == Fils::un) changements.emplace_back("OMP_THREAD_LIMIT", "1");
    test::Demarrage d;
    d.arguments = argumentsCommande(image, sortie);
    d.environnement = test::environnementModifie(changements);
    d.groupe = false;
    return test::attendreFin(test::demarrer(d)) == 0;
}

struct Qualite {
    double rappel;       // share of the text layer's words read with the same text on their page
    double ecartMedian;  // pixels between the centres of the words so found
};

// For each word of the PDF's text layer, the nearest not yet claimed word read with the same text
// on that page, positions scaled by three; each read word is claimed once. Recall is matches over
// expected words, and the gap is the median distance of those matches.
Qualite qualite(std::string const& pdf, std::vector<Lecteur::Page> const& pages)
{
    std::unique_ptr<poppler::document> const document{
        poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size()))};
    std::size_t attendus = 0;
    std::vector<double> ecarts;
    for (int p = 0; p < document->pages(); ++p) {
        std::unique_ptr<poppler::page> const page{document->create_page(p)};
        // at() throws when the reader returned fewer pages than the PDF has.
        auto const& lus = pages.at(static_cast<std::size_t>(p)).mots;
        std::vector<bool> pris(lus.size(), false);
        for (auto const& boite : page->text_list()) {
            auto const utf8 = boite.text().to_utf8();
            std::string const texte{utf8.begin(), utf8.end()};
            ++attendus;
            auto const r = boite.bbox();
            auto const x = (r.left() + r.right()) / 2 * ECHELLE_A4;
            auto const y = (r.top() + r.bottom()) / 2 * ECHELLE_A4;
            std::optional<std::size_t> meilleur;
            double ecart = 0;
            for (std::size_t i = 0; i < lus.size(); ++i) {
                if (pris[i] || lus[i].texte != texte) continue;
                auto const e = std::hypot(lus[i].x - x, lus[i].y - y);
                if (!meilleur || e < ecart) {
                    meilleur = i;
                    ecart = e;
                }
            }
            if (!meilleur) continue;
            pris[*meilleur] = true;
            ecarts.push_back(ecart);
        }
    }
    // With no match the recall is zero and the gap infinite, so both goals print as missed.
    if (ecarts.empty()) return {0, INFINITY};
    return {static_cast<double>(ecarts.size()) / static_cast<double>(attendus), test::mediane(ecarts)};
}

void lirePdf(benchmark::State& etat)
{
    auto const& d = documents();
    // A first read outside the loop keeps one-time setup out of the timing; the last result gives
    // the quality.
    auto pages = Lecteur::lire(d.pdf, Lecteur::TYPE_PDF);  // the recognisers are made here, once per run
    for (auto _ : etat) pages = Lecteur::lire(d.pdf, Lecteur::TYPE_PDF);
    if (pages.size() != 3) return etat.SkipWithError("trois pages attendues");
    auto const q = qualite(d.pdf, pages);
    etat.counters["rappel_pct"] = q.rappel * 100;
    etat.counters["ecart_median_px"] = q.ecartMedian;
    // Items are pages, so per-page speed compares with plancherTesseract.
    etat.SetItemsProcessed(etat.iterations() * 3);
    std::printf(
        "Lecture d’une facture A4 numérique de 3 pages : %.1f %% des mots de la couche texte lus exacts (objectif "
        "≥ 99 %%, %s), écart médian des centres %.2f px (objectif ≤ 3 px, %s)\n",
        q.rappel * 100, q.rappel >= 0.99 ? "atteint" : "MANQUÉ", q.ecartMedian,
        q.ecartMedian <= 3 ? "atteint" : "MANQUÉ");
}

void lireImage(benchmark::State& etat)
{
    auto const& d = documents();
    auto pages = Lecteur::lire(d.png, "image/png");
    for (auto _ : etat) pages = Lecteur::lire(d.png, "image/png");
    // An image page with no word read marks the run failed.
    if (pages.size() != 1 || pages[0].mots.empty()) etat.SkipWithError("une page de mots attendue");
}

// One process per image: three per iteration for the PDF's pages, otherwise just the first page.
void plancherTesseract(benchmark::State& etat, bool toutesLesPages, Fils fils)
{
    auto const& d = documents();
    auto const sortie = (d.dossier.chemin() / "sortie").string();
    std::vector<std::string> const images = toutesLesPages ? d.pages : std::vector<std::string>{d.pages.front()};
    for (auto _ : etat) {
        for (auto const& image : images) {
            // One failed command ends the whole benchmark rather than timing partial work.
            if (!commande(image, sortie, fils)) return etat.SkipWithError("la commande tesseract a échoué");
        }
    }
    etat.SetItemsProcessed(etat.iterations() * static_cast<std::int64_t>(images.size()));
}

// These names must match the "mesure" and "plancher" strings declared below.
BENCHMARK(lirePdf)->Name("lireTexte/pdfA4de3pages")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherTesseract, pdfA4de3pages, true, Fils::parDefaut)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherTesseract, pdfA4de3pagesUnFil, true, Fils::un)->Apply(reglerMesure);
BENCHMARK(lireImage)->Name("lireTexte/imageA4")->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherTesseract, imageA4, false, Fils::parDefaut)->Apply(reglerMesure);
BENCHMARK_CAPTURE(plancherTesseract, imageA4UnFil, false, Fils::un)->Apply(reglerMesure);

[[maybe_unused]] bool const DECLARES =
    // A born-digital PDF is read from its own text: at least twenty times sooner per page.
    declarer({.libelle = "lireTexte, PDF A4 numérique de 3 pages",
              .mesure = "lireTexte/pdfA4de3pages",
              .plancher = "plancherTesseract/pdfA4de3pages",
              .objectif = 0.05}) &&
    declarer({.libelle = "lireTexte, PDF A4 de 3 pages, plancher la commande avec OMP_THREAD_LIMIT=1",
              .mesure = "lireTexte/pdfA4de3pages",
              .plancher = "plancherTesseract/pdfA4de3pagesUnFil",
              .objectif = std::nullopt}) &&
    declarer({.libelle = "lireTexte, une image A4",
              .mesure = "lireTexte/imageA4",
              .plancher = "plancherTesseract/imageA4",
              .objectif = 1.0}) &&
    declarer({.libelle = "lireTexte, une image A4, plancher la commande avec OMP_THREAD_LIMIT=1",
              .mesure = "lireTexte/imageA4",
              .plancher = "plancherTesseract/imageA4UnFil",
              .objectif = std::nullopt});

}  // namespace

}  // namespace tessane::banc
