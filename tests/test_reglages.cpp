#include "commun/reglages.hpp"
#include "tests/bac_a_sable.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessane {
namespace {

class Reglages : public test::BacASable {
protected:
    [[nodiscard]] std::filesystem::path fichier() const { return maison() / ".config" / "Tessane" / "reglages.json"; }
};

TEST_F(Reglages, keepsATextBesideTheWindowFrame)
{
    CadreFenetre const cadre{.x = 10, .y = 20, .largeur = 800, .hauteur = 600};
    ecrireCadre(fichier(), "principale", cadre);
    ecrireTexteReglage(fichier(), "majPlusHaute", "1.4.2");
    EXPECT_EQ(lireTexteReglage(fichier(), "majPlusHaute"), "1.4.2");
    EXPECT_EQ(lireCadre(fichier(), "principale"), cadre);
    ecrireTexteReglage(fichier(), "majPlusHaute", "1.5.0");
    EXPECT_EQ(lireTexteReglage(fichier(), "majPlusHaute"), "1.5.0");
    EXPECT_EQ(nlohmann::json::parse(test::contenu(fichier())).size(), 2U);
    EXPECT_EQ(test::listing(fichier().parent_path()), std::vector<std::string>{"reglages.json"});
}

TEST_F(Reglages, readsNothingWhereThereIsNoText)
{
    EXPECT_EQ(lireTexteReglage(fichier(), "majPlusHaute"), std::nullopt) << "no file";
    struct Cas {
        char const* quoi;
        char const* contenu;
    };
    Cas const cas[] = {
        {"key absent", R"({"autre":"1.0.0"})"},
        {"a number", R"({"majPlusHaute":1})"},
        {"an object", R"({"majPlusHaute":{"v":"1.0.0"}})"},
        {"not an object", R"(["majPlusHaute"])"},
        {"not JSON", "majPlusHaute=1.0.0"},
    };
    for (auto const& c : cas) {
        test::poser(fichier(), c.contenu);
        EXPECT_EQ(lireTexteReglage(fichier(), "majPlusHaute"), std::nullopt) << c.quoi;
    }
}

TEST_F(Reglages, replacesAnUnreadableFileWhenWriting)
{
    test::poser(fichier(), "{abîmé");
    ecrireTexteReglage(fichier(), "majPlusHaute", "1.4.2");
    EXPECT_EQ(test::contenu(fichier()), R"({"majPlusHaute":"1.4.2"})");
}

}  // namespace
}  // namespace tessane
