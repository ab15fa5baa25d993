#include "common/base64.hpp"
#include "common/erreurs.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace tessane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::contenu;
using test::listing;
using test::poser;

using Noms = std::vector<std::string>;

class Attaches : public test::BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        disque.emplace(emplacements(), horloge);
    }
    [[nodiscard]] fs::path dossier() const { return dossierDonnees() / "fichiers"; }

    std::optional<Disque> disque;
};

// ---- Identifiers

class IdentifiantAccepte : public Attaches, public ::testing::WithParamInterface<std::string> {};

TEST_P(IdentifiantAccepte, namesTheDocumentAndItsDescriptionInTheFolder)
{
    auto const& id = GetParam();
    disque->mettre(id, "%PDF-1.7", "facture.pdf", "application/pdf");
    EXPECT_EQ(listing(dossier()), (Noms{id, id + ".json"}));
    EXPECT_EQ(contenu(dossier() / id), "%PDF-1.7");
    auto const lu = disque->lire(id);
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->b64, encoderBase64("%PDF-1.7"));
    disque->supprimer(id);
    EXPECT_TRUE(listing(dossier()).empty());
}

INSTANTIATE_TEST_SUITE_P(Identifiants, IdentifiantAccepte,
                         ::testing::Values("facture-2024-001", "a", "0", std::string(80, '-'), std::string(80, 'z'),
                                           "-rf", "2024"));

class IdentifiantRefuse : public Attaches, public ::testing::WithParamInterface<std::string> {};

TEST_P(IdentifiantRefuse, isRefusedByEveryOperationBeforeAnyFileIsTouched)
{
    auto const& id = GetParam();
    poser(dossierDonnees() / "x", "hors du dossier");
    poser(dossierDonnees() / "donnees.json", "{}");
    EXPECT_EQ(test::messageDe<Refus>([&] { disque->mettre(id, "octets", "a.pdf", "application/pdf"); }),
              "Identifiant refusé");
    EXPECT_EQ(test::messageDe<Refus>([&] { (void)disque->lire(id); }), "Identifiant refusé");
    EXPECT_EQ(test::messageDe<Refus>([&] { disque->supprimer(id); }), "Identifiant refusé");
    EXPECT_TRUE(listing(dossier()).empty());
    EXPECT_EQ(contenu(dossierDonnees() / "x"), "hors du dossier");
    EXPECT_EQ(contenu(dossierDonnees() / "donnees.json"), "{}");
}

INSTANTIATE_TEST_SUITE_P(Identifiants, IdentifiantRefuse,
                         ::testing::Values("", "Facture", "FACTURE", "facture.pdf", "../x", "..", ".", "a b",
                                           std::string(81, 'a'), "facture\n", "\nfacture", "é", "a/b", "x.json",
                                           "facture_1", "../donnees.json", "a\0b"s, "facture\0"s));

// ---- Storing and reading back

TEST_F(Attaches, writesTheBytesAsReceivedAndACompactDescription)
{
    std::string octets;
    for (int i = 0; i < 256; ++i) octets.push_back(static_cast<char>(i));
    disque->mettre("recu-mai", octets, "Reçu « mai ».pdf", "application/pdf");
    EXPECT_EQ(contenu(dossier() / "recu-mai"), octets);
    EXPECT_EQ(contenu(dossier() / "recu-mai.json"), "{\"nom\":\"Reçu « mai ».pdf\",\"type\":\"application/pdf\"}");
    auto const lu = disque->lire("recu-mai");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->nom, "Reçu « mai ».pdf");
    EXPECT_EQ(lu->type, "application/pdf");
    EXPECT_EQ(decoderBase64(lu->b64), octets);
    EXPECT_EQ(lu->b64.find_first_of("\r\n"), std::string::npos);
}

TEST_F(Attaches, keepsEmptyNamesAndTypesRatherThanTheDefaults)
{
    disque->mettre("vide", "x", "", "");
    EXPECT_EQ(contenu(dossier() / "vide.json"), R"({"nom":"","type":""})");
    auto const lu = disque->lire("vide");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->nom, "");
    EXPECT_EQ(lu->type, "");
}

TEST_F(Attaches, readsAZeroByteDocumentAsAnEmptyBase64Text)
{
    disque->mettre("vide", "", "vide.txt", "text/plain");
    EXPECT_EQ(contenu(dossier() / "vide"), "");
    auto const lu = disque->lire("vide");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->b64, "");
}

TEST_F(Attaches, replacesBothFilesWhenAnIdentifierIsStoredAgain)
{
    disque->mettre("facture", "premier document, plus long", "premier.pdf", "application/pdf");
    disque->mettre("facture", "second", "second.png", "image/png");
    auto const lu = disque->lire("facture");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->nom, "second.png");
    EXPECT_EQ(lu->type, "image/png");
    EXPECT_EQ(lu->b64, encoderBase64("second"));
    EXPECT_EQ(listing(dossier()), (Noms{"facture", "facture.json"}));
}

struct CasDescription {
    std::string_view description;
    std::string json;
    std::optional<std::pair<std::string_view, std::string_view>> lu;  // nom, type
};

class Description : public Attaches, public ::testing::WithParamInterface<CasDescription> {};

TEST_P(Description, givesDefaultsForMissingMembersAndNothingUnlessAllMembersAreTexts)
{
    poser(dossier() / "doc", "octets");
    poser(dossier() / "doc.json", GetParam().json);
    auto const lu = disque->lire("doc");
    ASSERT_EQ(lu.has_value(), GetParam().lu.has_value()) << GetParam().json;
    if (!lu) return;
    EXPECT_EQ(lu->nom, GetParam().lu->first);
    EXPECT_EQ(lu->type, GetParam().lu->second);
    EXPECT_EQ(lu->b64, encoderBase64("octets"));
}

using NomType = std::pair<std::string_view, std::string_view>;

INSTANTIATE_TEST_SUITE_P(
    Descriptions, Description,
    ::testing::Values(
        CasDescription{"complete", R"({"nom":"a.pdf","type":"application/pdf"})", NomType{"a.pdf", "application/pdf"}},
        CasDescription{"ordreInverse", R"({"type":"image/png","nom":"scan.png"})", NomType{"scan.png", "image/png"}},
        CasDescription{"espaces", " {\n  \"nom\" : \"a.pdf\" ,\t\"type\" : \"x/y\"\n} \n", NomType{"a.pdf", "x/y"}},
        CasDescription{"sansType", R"({"nom":"a.pdf"})", NomType{"a.pdf", "application/octet-stream"}},
        CasDescription{"sansNom", R"({"type":"image/png"})", NomType{"fichier", "image/png"}},
        CasDescription{"objetVide", "{}", NomType{"fichier", "application/octet-stream"}},
        CasDescription{"membreInconnu", R"({"nom":"a.pdf","origine":"courriel"})",
                       NomType{"a.pdf", "application/octet-stream"}},
        CasDescription{"echappements", R"({"nom":"re\u00e7u \"mai\".pdf"})",
                       NomType{"reçu \"mai\".pdf", "application/octet-stream"}},
        CasDescription{"nomNombre", R"({"nom":3,"type":"application/pdf"})", std::nullopt},
        CasDescription{"nomVrai", R"({"nom":true})", std::nullopt},
        CasDescription{"typeNul", R"({"nom":"a.pdf","type":null})", std::nullopt},
        CasDescription{"membreInconnuNombre", R"({"nom":"a.pdf","taille":12})", std::nullopt},
        CasDescription{"membreInconnuObjet", R"({"nom":"a.pdf","autre":{"x":"y"}})", std::nullopt},
        CasDescription{"membreInconnuListe", R"({"nom":"a.pdf","autre":["x"]})", std::nullopt},
        CasDescription{"liste", R"(["a.pdf","application/pdf"])", std::nullopt},
        CasDescription{"listeVide", "[]", std::nullopt}, CasDescription{"texte", R"("a.pdf")", std::nullopt},
        CasDescription{"nombre", "42", std::nullopt}, CasDescription{"nul", "null", std::nullopt}),
    [](auto const& essai) { return std::string(essai.param.description); });

class DescriptionIllisible : public Attaches, public ::testing::WithParamInterface<std::string> {};

TEST_P(DescriptionIllisible, makesReadingFailWithTheFileNamed)
{
    poser(dossier() / "doc", "octets");
    poser(dossier() / "doc.json", GetParam());
    EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { (void)disque->lire("doc"); }),
              "Impossible de lire « doc.json » : la description n’est pas du JSON valable.");
}

INSTANTIATE_TEST_SUITE_P(Descriptions, DescriptionIllisible,
                         ::testing::Values("pas du JSON", "", "   ", "{", R"({"nom":"a.pdf"} x)", R"({"nom":"a.pdf",})",
                                           "{'nom':'a.pdf'}", "{\"nom\":\"caf\xe9\"}", R"({nom:"a.pdf"})"));

TEST_F(Attaches, readsNothingWhenEitherFileIsMissingOrUnreadable)
{
    poser(dossier() / "sans-description", "octets");
    poser(dossier() / "sans-document.json", "ce n’est pas du JSON");
    fs::create_directory(dossier() / "document-dossier");
    poser(dossier() / "document-dossier.json", R"({"nom":"a.pdf"})");
    poser(dossier() / "description-dossier", "octets");
    fs::create_directory(dossier() / "description-dossier.json");
    for (auto const id : {"sans-description", "sans-document", "document-dossier", "description-dossier", "jamais"}) {
        EXPECT_EQ(disque->lire(id).has_value(), false) << id;
    }
}

TEST_F(Attaches, aFailedDocumentWriteLeavesThePreviousPairWhole)
{
    disque->mettre("facture", "ancien", "ancien.pdf", "application/pdf");
    {
        test::LimiteTailleFichiers const limite{1024};
        EXPECT_EQ(test::messageDe<ErreurSysteme>(
                      [&] { disque->mettre("facture", std::string(4096, 'x'), "neuf.pdf", "a/b"); }),
                  "Impossible d’enregistrer « facture » : le fichier dépasse la taille permise.");
    }
    auto const lu = disque->lire("facture");
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->nom, "ancien.pdf");
    EXPECT_EQ(lu->b64, encoderBase64("ancien"));
    EXPECT_EQ(listing(dossier()), (Noms{"facture", "facture.json"}));
}

TEST_F(Attaches, aFailedDescriptionWriteKeepsTheNewDocument)
{
    disque->mettre("facture", "ancien", "ancien.pdf", "application/pdf");
    {
        test::LimiteTailleFichiers const limite{40};
        EXPECT_EQ(test::messageDe<ErreurSysteme>(
                      [&] { disque->mettre("facture", "neuf", std::string(60, 'n') + ".pdf", "application/pdf"); }),
                  "Impossible d’enregistrer « facture.json » : le fichier dépasse la taille permise.");
    }
    EXPECT_EQ(contenu(dossier() / "facture"), "neuf");
    EXPECT_EQ(contenu(dossier() / "facture.json"), R"({"nom":"ancien.pdf","type":"application/pdf"})");
    EXPECT_EQ(listing(dossier()), (Noms{"facture", "facture.json"}));
}

// ---- Deleting

TEST_F(Attaches, deletesBothFilesOfOneIdentifierOnly)
{
    disque->mettre("a", "1", "a.pdf", "application/pdf");
    disque->mettre("b", "2", "b.pdf", "application/pdf");
    disque->supprimer("a");
    EXPECT_EQ(disque->lire("a"), std::nullopt);
    EXPECT_EQ(listing(dossier()), (Noms{"b", "b.json"}));
}

TEST_F(Attaches, deletingSucceedsWhateverIsMissing)
{
    EXPECT_NO_THROW(disque->supprimer("jamais-vu"));
    poser(dossier() / "orpheline.json", "{}");
    EXPECT_NO_THROW(disque->supprimer("orpheline"));
    poser(dossier() / "seul", "x");
    EXPECT_NO_THROW(disque->supprimer("seul"));
    EXPECT_TRUE(listing(dossier()).empty());
    fs::remove(dossier());
    EXPECT_NO_THROW(disque->supprimer("sans-dossier"));
}

}  // namespace
}  // namespace tessane
