#include "update/transfert.hpp"

#include <gtest/gtest.h>

namespace tessane {
namespace {

TEST(LireUrl, splitsAnAbsoluteUrlIntoTheComparedParts)
{
    struct Cas {
        char const* texte;
        char const* schema;
        std::optional<std::string> hote;
        std::optional<int> port;
        char const* chemin;
    };
    Cas const cas[] = {
        {"https://localhost", "https", "localhost", std::nullopt, "/"},
        {"https://localhost/vemo/telecharger/maj-mac.txt", "https", "localhost", std::nullopt,
         "/vemo/telecharger/maj-mac.txt"},
        {"HTTPS://localhost/a", "https", "localhost", std::nullopt, "/a"},
        {"https://localhost:443/a", "https", "localhost", 443, "/a"},
        {"https://localhost:8443/a?x=1#suite", "https", "localhost", 8443, "/a?x=1"},
        {"http://localhost/a", "http", "localhost", std::nullopt, "/a"},
        {"https://[::1]/", "https", "[::1]", std::nullopt, "/"},
        {"file:///etc/passwd", "file", std::nullopt, std::nullopt, "/etc/passwd"},
    };
    for (auto const& c : cas) {
        auto const url = lireUrl(c.texte);
        ASSERT_TRUE(url) << c.texte;
        EXPECT_EQ(url->schema, c.schema) << c.texte;
        EXPECT_EQ(url->hote, c.hote) << c.texte;
        EXPECT_EQ(url->port, c.port) << c.texte;
        EXPECT_EQ(url->chemin, c.chemin) << c.texte;
    }
}

TEST(LireUrl, refusesWhatIsNotAnAbsoluteUrl)
{
    for (char const* texte :
         {"", "localhost/vemo", "/vemo/telecharger", "vemo", "https://localhost:99999/", "mailto:tavro@example.org"})
        EXPECT_FALSE(lireUrl(texte)) << texte;
}

TEST(SuivreRedirection, followsOnlyToTheSameSchemeHostAndPort)
{
    auto const base = *lireUrl("https://localhost");
    struct Cas {
        char const* vers;
        bool suivie;
    };
    Cas const cas[] = {
        {"https://localhost/vemo/telecharger/autre.txt", true},
        {"https://localhost/vemo/telecharger/maj-mac.txt?v=2", true},
        {"https://localhost", true},
        {"http://localhost/vemo/telecharger/maj-mac.txt", false},
        {"https://example.org/vemo/telecharger/maj-mac.txt", false},
        {"https://www.localhost/vemo/telecharger/maj-mac.txt", false},
        {"https://localhost.example.org/", false},
        {"https://LOCALHOST/vemo/telecharger/maj-mac.txt", false},
        {"https://localhost:443/vemo/telecharger/maj-mac.txt", false},
        {"https://localhost:8443/vemo/telecharger/maj-mac.txt", false},
        {"https://127.0.0.1/vemo/telecharger/maj-mac.txt", false},
    };
    for (auto const& c : cas) EXPECT_EQ(suivreRedirection(base, lireUrl(c.vers)), c.suivie) << c.vers;
    EXPECT_FALSE(suivreRedirection(base, std::nullopt)) << "a redirect without a URL";
}

TEST(SuivreRedirection, comparesPortsAsNumbersWhenTheBaseHasOne)
{
    auto const base = *lireUrl("https://localhost:8443");
    EXPECT_TRUE(suivreRedirection(base, lireUrl("https://localhost:08443/a")));
    EXPECT_FALSE(suivreRedirection(base, lireUrl("https://localhost/a")));
}

TEST(ResoudreUrl, resolvesALocationAgainstTheUrlThatAnsweredIt)
{
    std::string const depuis = "https://localhost/vemo/telecharger/maj-mac.txt";
    struct Cas {
        char const* lieu;
        char const* attendu;
    };
    Cas const cas[] = {
        {"autre.txt", "https://localhost/vemo/telecharger/autre.txt"},
        {"/ailleurs/maj.txt", "https://localhost/ailleurs/maj.txt"},
        {"../x", "https://localhost/vemo/x"},
        {"//example.org/a", "https://example.org/a"},
        {"http://localhost/a", "http://localhost/a"},
    };
    for (auto const& c : cas) EXPECT_EQ(resoudreUrl(depuis, c.lieu), std::optional<std::string>(c.attendu)) << c.lieu;
}

TEST(Adresse, appendsThePathBelowTheBase)
{
    EXPECT_EQ(adresse(*lireUrl("https://localhost"), "vemo/telecharger/maj-mac.txt"),
              "https://localhost/vemo/telecharger/maj-mac.txt");
    EXPECT_EQ(adresse(*lireUrl("https://localhost:8443/"), "/vemo/x.zip"), "https://localhost:8443/vemo/x.zip");
    EXPECT_EQ(adresse(*lireUrl("https://h.example/miroir/"), "vemo/x.zip"), "https://h.example/miroir/vemo/x.zip");
}

TEST(Plafond, cancelsOnlyBeyondItsCapReceivedOrAnnounced)
{
    struct Cas {
        char const* quoi;
        std::int64_t recus;
        std::int64_t annonces;
        bool coupe;
    };
    Cas const cas[] = {
        {"exactly the cap, announced", 20000, 20000, false},
        {"exactly the cap, nothing announced", 20000, -1, false},
        {"one byte beyond, nothing announced", 20001, -1, true},
        {"one byte beyond, announced right", 20001, 20000, true},
        {"announced one byte too long, first bytes in", 100, 20001, true},
        {"announced too long, nothing in yet", 0, 20001, true},
        {"nothing announced, little in", 1, -1, false},
    };
    Plafond const plafond(20000);
    for (auto const& c : cas) EXPECT_EQ(plafond.depasse(c.recus, c.annonces), c.coupe) << c.quoi;
    EXPECT_FALSE(Plafond(std::int64_t{314572800}).depasse(314572800, 314572800));
}

}  // namespace
}  // namespace tessane
