#include "common/erreurs.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace tessane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::contenu;
using test::listing;
using test::poser;

using Noms = std::vector<std::string>;

std::string repeter(std::string_view motif, std::size_t fois)
{
    std::string texte;
    for (std::size_t i = 0; i < fois; ++i) texte += motif;
    return texte;
}

class Classement : public test::BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        disque.emplace(emplacements(), horloge);
    }
    [[nodiscard]] fs::path mois(std::string_view entreprise = "Dupont", std::string_view moisDonne = "2024-05") const
    {
        return maison() / "Tessane" / std::string(entreprise) / "Factures reçues" / std::string(moisDonne);
    }
    std::string classer(std::string_view nom, std::string_view octets = "%PDF-1.7")
    {
        return disque->classer("Dupont", "2024-05", nom, octets);
    }
    std::string refus(std::string_view entreprise, std::string_view moisDonne, std::string_view nom)
    {
        return test::messageDe<Refus>([&] { (void)disque->classer(entreprise, moisDonne, nom, "octets"); });
    }

    std::optional<Disque> disque;
};

// ---- File names

struct CasNom {
    std::string nom;
    std::string classe;
};

class NomClasse : public Classement, public ::testing::WithParamInterface<CasNom> {};

TEST_P(NomClasse, keepsTheLastComponentCleanedWithItsExtensionInLowerCase)
{
    auto const& [nom, classe] = GetParam();
    EXPECT_EQ(classer(nom), "Tessane/Dupont/Factures reçues/2024-05/" + classe);
    EXPECT_EQ(listing(mois()), Noms{classe});
    EXPECT_EQ(contenu(mois() / classe), "%PDF-1.7");
}

INSTANTIATE_TEST_SUITE_P(
    Noms, NomClasse,
    ::testing::Values(CasNom{"facture.pdf", "facture.pdf"}, CasNom{"/Users/x/Documents/Facture.PDF", "Facture.pdf"},
                      CasNom{"a:b.pdf", "a-b.pdf"}, CasNom{"C:facture:mai.png", "C-facture-mai.png"},
                      CasNom{"dossier:x/y:z.png", "y-z.png"}, CasNom{".facture.pdf", "facture.pdf"},
                      CasNom{"...facture.pdf", "facture.pdf"}, CasNom{"scan.tar.pdf", "scan.tar.pdf"},
                      CasNom{"Facture mai 2024.JPG", "Facture mai 2024.jpg"}, CasNom{"f.xml", "f.xml"},
                      CasNom{"f.Jpeg", "f.jpeg"}, CasNom{"f.WEBP", "f.webp"}, CasNom{"f.gif", "f.gif"},
                      CasNom{"f.HEIC", "f.heic"}, CasNom{"f.HeIf", "f.heif"}, CasNom{"facture.pdf/", "facture.pdf"},
                      CasNom{"Reçu Société Générale.pdf", "Reçu Société Générale.pdf"},
                      CasNom{"Rec\u0327u.pdf", "Rec\u0327u.pdf"},
                      CasNom{std::string(150, 'x') + ".pdf", std::string(100, 'x') + ".pdf"},
                      // Characters as the user sees them, not bytes nor code points.
                      CasNom{repeter("e\u0301", 20) + std::string(130, 'x') + ".pdf",
                             repeter("e\u0301", 20) + std::string(80, 'x') + ".pdf"},
                      CasNom{repeter("é", 150) + ".PDF", repeter("é", 100) + ".pdf"},
                      CasNom{std::string(100, 'x') + ".pdf", std::string(100, 'x') + ".pdf"}));

TEST_F(Classement, cutsAStemTooLongForTheFileSystemBetweenCharacters)
{
    // A hundred accented letters written as letter plus accent take 300 bytes, more than a
    // file name may hold; the stem keeps whole characters with room left for " (1000).jpeg".
    auto const resultat = classer(repeter("e\u0301", 150) + ".pdf");
    auto const noms = listing(mois());
    ASSERT_EQ(noms.size(), 1U);
    EXPECT_EQ(noms.front(), repeter("e\u0301", 81) + ".pdf");
    EXPECT_EQ(resultat, "Tessane/Dupont/Factures reçues/2024-05/" + noms.front());
}

class FormatRefuse : public Classement, public ::testing::WithParamInterface<std::string> {};

TEST_P(FormatRefuse, isRefusedBeforeAnyFolderIsCreated)
{
    EXPECT_EQ(refus("Dupont", "2024-05", GetParam()), "Format non accepté pour le dossier");
    EXPECT_TRUE(listing(maison()).empty());
}

INSTANTIATE_TEST_SUITE_P(Noms, FormatRefuse,
                         ::testing::Values("facture.docx", "facture", "", "/", ".pdf", "...pdf", "facture.",
                                           "facture.pdf.exe", "facture.tiff", "facture.jpg ", "facture.pdf\n", "pdf",
                                           "dossier.pdf/facture"));

// ---- Months

TEST_F(Classement, acceptsAnyFourDigitsHyphenTwoDigitsAsTheMonth)
{
    for (auto const moisDonne : {"2024-13", "0000-00", "2024-05"}) {
        EXPECT_EQ(disque->classer("Dupont", moisDonne, "facture.pdf", "x"),
                  "Tessane/Dupont/Factures reçues/" + std::string(moisDonne) + "/facture.pdf");
        EXPECT_EQ(listing(mois("Dupont", moisDonne)), Noms{"facture.pdf"});
    }
}

class MoisRefuse : public Classement, public ::testing::WithParamInterface<std::string> {};

TEST_P(MoisRefuse, isRefusedBeforeAnyFolderIsCreated)
{
    EXPECT_EQ(refus("Dupont", GetParam(), "facture.pdf"), "Mois refusé");
    EXPECT_TRUE(listing(maison()).empty());
}

INSTANTIATE_TEST_SUITE_P(Mois, MoisRefuse,
                         ::testing::Values("2024-5", "2024-005", "24-05", "2024/05", "202405", "2024-05\n", "",
                                           " 2024-05", "2024-05-01", "2024-0a", "２０２４-05", "2024-05\0"s,
                                           "../2024-05"));

// ---- Company names

struct CasEntreprise {
    std::string_view description;
    std::string nom;
};

class EntrepriseAcceptee : public Classement, public ::testing::WithParamInterface<CasEntreprise> {};

TEST_P(EntrepriseAcceptee, namesTheFolderExactlyAsReceived)
{
    auto const& nom = GetParam().nom;
    EXPECT_EQ(dossierFactures(maison() / "Tessane", nom), maison() / "Tessane" / nom / "Factures reçues");
    EXPECT_TRUE(listing(maison()).empty());
    EXPECT_EQ(disque->classer(nom, "2024-05", "facture.pdf", "x"),
              "Tessane/" + nom + "/Factures reçues/2024-05/facture.pdf");
    EXPECT_EQ(listing(maison() / "Tessane"), Noms{nom});
    EXPECT_EQ(contenu(mois(nom) / "facture.pdf"), "x");
}

INSTANTIATE_TEST_SUITE_P(Entreprises, EntrepriseAcceptee,
                         ::testing::Values(CasEntreprise{"simple", "Dupont SARL"},
                                           CasEntreprise{"accents", "Société Générale"},
                                           CasEntreprise{"ponctuation", "D'Artagnan & Fils (Lyon) n°2"},
                                           CasEntreprise{"espaces", " Dupont "}, CasEntreprise{"pointFinal", "Dupont."},
                                           CasEntreprise{"quatreVingts", std::string(80, 'x')},
                                           CasEntreprise{"quatreVingtsAccentsCombines", repeter("e\u0301", 80)},
                                           CasEntreprise{"quatreVingtsAccentsComposes", repeter("é", 80)}),
                         [](auto const& essai) { return std::string(essai.param.description); });

class EntrepriseRefusee : public Classement, public ::testing::WithParamInterface<CasEntreprise> {};

TEST_P(EntrepriseRefusee, isRefusedBeforeAnyFolderIsCreated)
{
    auto const& nom = GetParam().nom;
    EXPECT_EQ(test::messageDe<Refus>([&] { (void)dossierFactures(maison() / "Tessane", nom); }),
              "Nom d'entreprise refusé");
    EXPECT_EQ(refus(nom, "2024-05", "facture.pdf"), "Nom d'entreprise refusé");
    EXPECT_TRUE(listing(maison()).empty());
}

INSTANTIATE_TEST_SUITE_P(Entreprises, EntrepriseRefusee,
                         ::testing::Values(CasEntreprise{"vide", ""},
                                           CasEntreprise{"quatreVingtUn", std::string(81, 'x')},
                                           CasEntreprise{"quatreVingtUnAccentsCombines", repeter("e\u0301", 81)},
                                           CasEntreprise{"cache", ".cache"}, CasEntreprise{"point", "."},
                                           CasEntreprise{"parent", ".."}, CasEntreprise{"barre", "A/B"},
                                           CasEntreprise{"barreSeule", "/"}, CasEntreprise{"deuxPoints", "A:B"},
                                           CasEntreprise{"nul", "A\0B"s}, CasEntreprise{"nulFinal", "Dupont\0"s}),
                         [](auto const& essai) { return std::string(essai.param.description); });

TEST_F(Classement, checksTheMonthThenTheFormatThenTheCompany)
{
    EXPECT_EQ(refus("A/B", "2024-5", "facture.docx"), "Mois refusé");
    EXPECT_EQ(refus("A/B", "2024-5", "facture.pdf"), "Mois refusé");
    EXPECT_EQ(refus("A/B", "2024-05", "facture.docx"), "Format non accepté pour le dossier");
    EXPECT_EQ(refus("A/B", "2024-05", "facture.pdf"), "Nom d'entreprise refusé");
    EXPECT_TRUE(listing(maison()).empty());
}

// ---- Where it goes

TEST_F(Classement, fileUnderVemoWhenThatFolderWasThereAtStart)
{
    fs::create_directory(maison() / "Vemo");
    Disque vemo{emplacements(), horloge};
    EXPECT_EQ(vemo.classer("Dupont", "2024-05", "facture.pdf", "x"), "Vemo/Dupont/Factures reçues/2024-05/facture.pdf");
    EXPECT_EQ(contenu(maison() / "Vemo" / "Dupont" / "Factures reçues" / "2024-05" / "facture.pdf"), "x");
    EXPECT_FALSE(fs::exists(maison() / "Tessane"));
}

// ---- Numbering

TEST_F(Classement, filesTheSameBytesOnceUnderTheSameName)
{
    EXPECT_EQ(classer("facture.pdf", "A"), "Tessane/Dupont/Factures reçues/2024-05/facture.pdf");
    EXPECT_EQ(classer("/ailleurs/Facture.PDF", "A"), "Tessane/Dupont/Factures reçues/2024-05/Facture.pdf");
    EXPECT_EQ(classer("/ailleurs/facture.PDF", "A"), "Tessane/Dupont/Factures reçues/2024-05/facture.pdf");
    EXPECT_EQ(listing(mois()), (Noms{"Facture.pdf", "facture.pdf"}));
}

TEST_F(Classement, numbersOtherContentUnderAnUsedNameAndFindsEachAgain)
{
    EXPECT_EQ(classer("facture.pdf", "A"), "Tessane/Dupont/Factures reçues/2024-05/facture.pdf");
    EXPECT_EQ(classer("facture.pdf", "B"), "Tessane/Dupont/Factures reçues/2024-05/facture (2).pdf");
    EXPECT_EQ(classer("facture.pdf", "C"), "Tessane/Dupont/Factures reçues/2024-05/facture (3).pdf");
    EXPECT_EQ(classer("facture.png", "D"), "Tessane/Dupont/Factures reçues/2024-05/facture.png");

    struct stat avant {};
    ASSERT_EQ(::stat((mois() / "facture (2).pdf").c_str(), &avant), 0);
    EXPECT_EQ(classer("facture.pdf", "B"), "Tessane/Dupont/Factures reçues/2024-05/facture (2).pdf");
    EXPECT_EQ(classer("facture.pdf", "A"), "Tessane/Dupont/Factures reçues/2024-05/facture.pdf");
    struct stat apres {};
    ASSERT_EQ(::stat((mois() / "facture (2).pdf").c_str(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    EXPECT_EQ(apres.st_mtim.tv_sec, avant.st_mtim.tv_sec);
    EXPECT_EQ(apres.st_mtim.tv_nsec, avant.st_mtim.tv_nsec);

    EXPECT_EQ(listing(mois()), (Noms{"facture (2).pdf", "facture (3).pdf", "facture.pdf", "facture.png"}));
    EXPECT_EQ(contenu(mois() / "facture (3).pdf"), "C");
}

TEST_F(Classement, takesTheFirstFreeNameAndPassesOverWhatCannotBeRead)
{
    fs::create_directories(mois() / "facture.pdf");
    poser(mois() / "facture (3).pdf", "autre");
    EXPECT_EQ(classer("facture.pdf", "A"), "Tessane/Dupont/Factures reçues/2024-05/facture (2).pdf");
    EXPECT_EQ(classer("facture.pdf", "B"), "Tessane/Dupont/Factures reçues/2024-05/facture (4).pdf");
}

TEST_F(Classement, usesTheThousandthNameAndNoMore)
{
    poser(mois() / "facture.pdf", "autre");
    for (int n = 2; n < 1000; ++n) poser(mois() / ("facture (" + std::to_string(n) + ").pdf"), "autre");
    EXPECT_EQ(classer("facture.pdf", "A"), "Tessane/Dupont/Factures reçues/2024-05/facture (1000).pdf");
    EXPECT_EQ(refus("Dupont", "2024-05", "facture.pdf"), "Trop de fichiers du même nom");
    EXPECT_EQ(listing(mois()).size(), 1000U);
    EXPECT_FALSE(fs::exists(mois() / "facture (1001).pdf"));
    EXPECT_EQ(contenu(mois() / "facture (1000).pdf"), "A");
}

// ---- Failures of the system

TEST_F(Classement, reportsAFolderThatCannotBeCreated)
{
    poser(maison() / "Tessane", "un fichier à la place du dossier");
    EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { (void)classer("facture.pdf"); }),
              "Impossible de créer le dossier « 2024-05 » : un élément du chemin n’est pas un dossier.");
    EXPECT_EQ(contenu(maison() / "Tessane"), "un fichier à la place du dossier");
}

TEST_F(Classement, aFailedWriteLeavesTheMonthFolderEmpty)
{
    {
        test::LimiteTailleFichiers const limite{1024};
        EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { (void)classer("facture.pdf", std::string(4096, 'x')); }),
                  "Impossible d’enregistrer « facture.pdf » : le fichier dépasse la taille permise.");
    }
    EXPECT_TRUE(fs::is_directory(mois()));
    EXPECT_TRUE(listing(mois()).empty());
}

TEST_F(Classement, refusesANameHoldingNulWithTheSystemsSentence)
{
    EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { (void)classer("fac\0ture.pdf"s); }),
              "Impossible d’enregistrer « fac\uFFFDture.pdf » : le nom ou la demande n’est pas valable.");
    EXPECT_TRUE(listing(mois()).empty());
}

}  // namespace
}  // namespace tessane
