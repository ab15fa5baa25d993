#include "product/pages_chemins.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <gtest/gtest.h>

namespace tessane {
namespace {

using std::filesystem::path;

path const RACINE = "/srv/Tessane.app/ressources/app";

struct CasChemin {
    std::string_view adresse;
    std::optional<std::string_view> fichier;  // relative to the root; nothing when refused
};

void PrintTo(CasChemin const& cas, std::ostream* flux)
{
    *flux << cas.adresse;
}

class CheminDemande : public ::testing::TestWithParam<CasChemin> {};

TEST_P(CheminDemande, namesTheFileInsideTheRootOrRefuses)
{
    auto const& cas = GetParam();
    auto const obtenu = pages::fichierDemande(RACINE, cas.adresse);
    if (cas.fichier) {
        ASSERT_TRUE(obtenu.has_value());
        EXPECT_EQ(*obtenu, RACINE / *cas.fichier);
    } else {
        EXPECT_FALSE(obtenu.has_value()) << *obtenu;
    }
}

INSTANTIATE_TEST_SUITE_P(AddressesThatStayInside, CheminDemande,
                         ::testing::Values(CasChemin{"compta://app/index.html", "index.html"},
                                           CasChemin{"compta://autre/index.html", "index.html"},
                                           CasChemin{"compta://app/index.html?v=2#haut", "index.html"},
                                           CasChemin{"compta://app/index.html#haut/../../secret", "index.html"},
                                           CasChemin{"compta://app/images/logo%20bleu.png", "images/logo bleu.png"},
                                           CasChemin{"compta://app/caf%C3%A9.html", "café.html"},
                                           CasChemin{"compta://app//css/./page.css", "css/page.css"},
                                           CasChemin{"compta://app/css/../index.html", "index.html"},
                                           CasChemin{"compta://app/css%2f..%2findex.html", "index.html"},
                                           CasChemin{"compta://app/css%2Fpage.css", "css/page.css"},
                                           CasChemin{"compta://app/../app/index.html", "index.html"},
                                           CasChemin{"compta://app/%3Fq.html", "?q.html"},
                                           // Backslashes are ordinary characters of a name here, not separators.
                                           CasChemin{"compta://app/..%5c..%5csecret", "..\\..\\secret"},
                                           CasChemin{"compta://app/..\\..\\secret", "..\\..\\secret"},
                                           // Decoded once: the escape of an escape is a name, not a dot segment.
                                           CasChemin{"compta://app/%252e%252e/%252e%252e/secret",
                                                     "%2e%2e/%2e%2e/secret"},
                                           CasChemin{"compta://app/LOGO.PNG", "LOGO.PNG"}));

INSTANTIATE_TEST_SUITE_P(
    AddressesThatAreRefused, CheminDemande,
    ::testing::Values(
        CasChemin{"compta://app/", std::nullopt}, CasChemin{"compta://app", std::nullopt},
        CasChemin{"compta://app/.", std::nullopt}, CasChemin{"compta://app/css/..", std::nullopt},
        CasChemin{"compta://app/?f=index.html", std::nullopt}, CasChemin{"compta://app/../secret", std::nullopt},
        CasChemin{"compta://app/%2e%2e/secret", std::nullopt},
        CasChemin{"compta://app/%2E%2E/%2e%2E/etc/passwd", std::nullopt},
        CasChemin{"compta://app/..%2f..%2fsecret", std::nullopt},
        CasChemin{"compta://app/css%2F..%2F..%2Fsecret", std::nullopt},
        // The root's name is a prefix of its neighbour's: still outside.
        CasChemin{"compta://app/../appendice/index.html", std::nullopt}, CasChemin{"compta://app/../app", std::nullopt},
        CasChemin{"compta://app/index.html%00.png", std::nullopt}, CasChemin{"compta://app/%00", std::nullopt},
        CasChemin{"compta://app/%zz", std::nullopt}, CasChemin{"compta://app/index.html%2", std::nullopt},
        CasChemin{"compta://app/%", std::nullopt}, CasChemin{"compta://app/%ff.html", std::nullopt}));

TEST(CheminDemande, acceptsARootGivenWithATrailingSlashOrDotSegments)
{
    EXPECT_EQ(pages::fichierDemande("/srv/Tessane.app/ressources/app/", "compta://app/index.html"),
              RACINE / "index.html");
    EXPECT_EQ(pages::fichierDemande("/srv/Tessane.app/bin/../ressources/./app", "compta://app/index.html"),
              RACINE / "index.html");
    EXPECT_FALSE(pages::fichierDemande("/srv/Tessane.app/bin/../ressources/./app", "compta://app/../x"));
}

struct CasType {
    std::string_view nom;
    std::string_view type;
};

void PrintTo(CasType const& cas, std::ostream* flux)
{
    *flux << cas.nom;
}

class TypeContenu : public ::testing::TestWithParam<CasType> {};

TEST_P(TypeContenu, takesTheTypeOfTheExactExtensionWithTheCharset)
{
    EXPECT_EQ(pages::typeContenu(GetParam().nom), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Extensions, TypeContenu,
                         ::testing::Values(CasType{"index.html", "text/html; charset=utf-8"},
                                           CasType{"/a/b/style.css", "text/css; charset=utf-8"},
                                           CasType{"module.min.js", "text/javascript; charset=utf-8"},
                                           CasType{"logo.svg", "image/svg+xml; charset=utf-8"},
                                           CasType{"images/logo bleu.png", "image/png; charset=utf-8"},
                                           CasType{"police.woff2", "font/woff2; charset=utf-8"},
                                           CasType{"LOGO.PNG", "application/octet-stream; charset=utf-8"},
                                           CasType{"page.Html", "application/octet-stream; charset=utf-8"},
                                           CasType{"donnees.json", "application/octet-stream; charset=utf-8"},
                                           CasType{"LISEZMOI", "application/octet-stream; charset=utf-8"},
                                           CasType{"/a/dossier.html/LISEZMOI",
                                                   "application/octet-stream; charset=utf-8"},
                                           CasType{"archive.html.gz", "application/octet-stream; charset=utf-8"}));

class ServeurDePages : public test::BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        test::poser(racinePages() / "index.html", "<!doctype html><p>Bonjour</p>");
        test::poser(racinePages() / "images" / "logo bleu.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
        test::poser(racinePages() / "css" / "vide.css", "");
        test::poser(racine() / "ressources" / "secret.txt", "ne pas servir");
    }
    [[nodiscard]] path racinePages() const { return racine() / "ressources" / "app"; }
};

TEST_F(ServeurDePages, servesAFileWholeWithItsTypeAndLength)
{
    auto const page = pages::servir(racinePages(), "compta://app/index.html?v=2#haut");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->statut, 200);
    EXPECT_EQ(page->octets, "<!doctype html><p>Bonjour</p>");
    using Entetes = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(page->entetes(), (Entetes{{"Content-Type", "text/html; charset=utf-8"}, {"Content-Length", "29"}}));
}

TEST_F(ServeurDePages, servesBinaryAndEmptyFilesUnchanged)
{
    auto const image = pages::servir(racinePages(), "compta://app/images/logo%20bleu.png");
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->octets, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    EXPECT_EQ(image->typeContenu, "image/png; charset=utf-8");

    auto const vide = pages::servir(racinePages(), "compta://app/css/vide.css");
    ASSERT_TRUE(vide.has_value());
    EXPECT_EQ(vide->octets, "");
    EXPECT_EQ(vide->entetes().back().second, "0");
}

TEST_F(ServeurDePages, answersEveryFailureAlikeWithNothing)
{
    for (auto const adresse : {"compta://app/absent.html", "compta://app/css", "compta://app/css/", "compta://app/",
                               "compta://app/..%2fsecret.txt", "compta://app/%2e%2e/secret.txt"}) {
        EXPECT_FALSE(pages::servir(racinePages(), adresse).has_value()) << adresse;
    }
    EXPECT_TRUE(std::filesystem::exists(racine() / "ressources" / "secret.txt"));
}

}  // namespace
}  // namespace tessane
