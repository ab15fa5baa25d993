#include "tests/support/factures.hpp"

#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <memory>

namespace tessane::test {

namespace {

// Runs a PDF tool on `entree`, put at "entree.pdf" in `dossier`; its standard output.
std::string outil(DossierTemporaire const& dossier, std::string_view entree, std::vector<std::string> arguments)
{
    poser(dossier.chemin() / "entree.pdf", entree);
    Lancement lancement;
    lancement.arguments = std::move(arguments);
    auto const resultat = lancer(lancement);
    EXPECT_EQ(resultat.code, 0) << resultat.erreurs;
    return resultat.sortie;
}

std::string sansEntites(std::string texte)
{
    static std::vector<std::pair<std::string, std::string>> const entites{
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto const& [entite, caractere] : entites) {
        for (auto p = texte.find(entite); p != std::string::npos; p = texte.find(entite, p + caractere.size()))
            texte.replace(p, entite.size(), caractere);
    }
    return texte;
}

}  // namespace

void vipsPret()
{
    // Safe to repeat; the reader starts the library too, but a test may use it first.
    if (VIPS_INIT("tests") != 0) throw std::runtime_error("vips");
}

std::vector<MotDessine> facture(cairo_t* cr)
{
    return lignes(cr,
                  {"Facture 2024-0117", "Boulangerie Lemoine, Lyon", "Date : 14 mars 2024",
                   "Désignation Quantité Montant", "Farine de blé 25 kg 42,50", "Total TTC 127,50 €"},
                  11);
}

PageDessinee pageFacture()
{
    return {.largeur = LARGEUR_FACTURE, .hauteur = HAUTEUR_FACTURE, .dessin = facture};
}

std::string convertir(std::string_view octets, std::string const& suffixe,
                      std::function<vips::VImage(vips::VImage)> const& retouche)
{
    vipsPret();
    auto image = vips::VImage::new_from_buffer(octets.data(), octets.size(), "");
    if (retouche) image = retouche(image);
    void* donnees = nullptr;
    std::size_t taille = 0;
    image.write_to_buffer(suffixe.c_str(), &donnees, &taille);
    std::unique_ptr<void, decltype(&g_free)> const possession{donnees, g_free};
    return {static_cast<char const*>(donnees), taille};
}

std::string pdfTourne(std::string_view octets, int degres)
{
    DossierTemporaire const atelier("tessane-pdf");
    auto const dans = [&](char const* nom) { return (atelier.chemin() / nom).string(); };
    outil(atelier, octets, {"qpdf", dans("entree.pdf"), "--rotate=" + std::to_string(degres), dans("sortie.pdf")});
    return contenu(dans("sortie.pdf"));
}

std::string pdfVerrouille(std::string_view octets, std::string const& motDePasse)
{
    DossierTemporaire const atelier("tessane-pdf");
    auto const dans = [&](char const* nom) { return (atelier.chemin() / nom).string(); };
    outil(atelier, octets,
          {"qpdf", "--encrypt", motDePasse, motDePasse + "-proprietaire", "256", "--", dans("entree.pdf"),
           dans("sortie.pdf")});
    return contenu(dans("sortie.pdf"));
}

std::vector<MotDessine> motsDuPdf(std::string_view octets)
{
    DossierTemporaire const atelier("tessane-pdf");
    auto const xhtml = outil(atelier, octets, {"pdftotext", "-bbox", (atelier.chemin() / "entree.pdf").string(), "-"});
    // <word xMin="20.0" yMin="25.1" xMax="61.2" yMax="38.0">Facture</word>
    std::vector<MotDessine> mots;
    for (auto debut = xhtml.find("<word "); debut != std::string::npos; debut = xhtml.find("<word ", debut + 1)) {
        auto const attribut = [&](std::string const& nom) {
            auto const p = xhtml.find(nom + "=\"", debut);
            return std::stod(xhtml.substr(p + nom.size() + 2, 32));
        };
        auto const texte = xhtml.find('>', debut) + 1;
        auto const xMin = attribut("xMin");
        auto const yMin = attribut("yMin");
        auto const xMax = attribut("xMax");
        auto const yMax = attribut("yMax");
        mots.push_back({.texte = sansEntites(xhtml.substr(texte, xhtml.find("</word>", texte) - texte)),
                        .x = (xMin + xMax) / 2,
                        .y = (yMin + yMax) / 2,
                        .largeur = xMax - xMin,
                        .hauteur = yMax - yMin});
    }
    return mots;
}

}  // namespace tessane::test
