/*
 * Tests the settings file reglages.json under the sandbox home's .config/Tessane. The window frame
 * and named texts live side by side in one JSON object, and rewriting a text replaces its value
 * without adding a key. A read gives nothing when there is no file, no key, a value that is not
 * text, or content that is not a JSON object. A write over unreadable content replaces it. Two
 * threads writing at once must each keep their last value, and no other file may stay in the
 * folder.
 */
#include "product/reglages.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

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
    // Two top-level keys: the frame and the one text, which was overwritten in place rather than
    // added a second time.
    EXPECT_EQ(nlohmann::json::parse(test::contenu(fichier())).size(), 2U);
    // Nothing but the settings file is left in its folder, so whatever a write made on the way is
    // gone once it returns.
    EXPECT_EQ(test::listing(fichier().parent_path()), std::vector<std::string>{"reglages.json"});
}

TEST_F(Reglages, readsNothingWhereThereIsNoText)
{
    EXPECT_EQ(lireTexteReglage(fichier(), "majPlusHaute"), std::nullopt) << "no file";
    struct Cas {
        char const* quoi;
        char const* contenu;
    };
    // Each case replaces the whole file; a text stored under another key, or a value of another
    // type under this key, reads as absent just like broken JSON.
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
    // The unreadable content is dropped entirely, and the new file is written compactly with no
    // spaces.
    EXPECT_EQ(test::contenu(fichier()), R"({"majPlusHaute":"1.4.2"})");
}

// The window's frame from the main thread, an update's version from a worker: every write
// reads the file and puts it back whole, so none may be lost to the other.
TEST_F(Reglages, keepsBothSettingsWrittenFromTwoThreadsAtOnce)
{
    // Both loops rewrite the whole file on every call, so without exclusion between them one
    // thread's key would be lost; the final values from each loop must both be present.
    constexpr int FOIS = 200;
    std::string echec;
    std::thread maj([&] {
        try {
            for (int i = 1; i <= FOIS; ++i) ecrireTexteReglage(fichier(), "majPlusHaute", "1.0." + std::to_string(i));
        } catch (std::exception const& e) {
            // An exception cannot leave a std::thread, so its message is carried out and checked
            // after join.
            echec = e.what();
        }
    });
    for (int i = 1; i <= FOIS; ++i)
        ecrireCadre(fichier(), "principale", {.x = i, .y = i, .largeur = 800, .hauteur = 600});
    maj.join();
    EXPECT_EQ(echec, "");
    EXPECT_EQ(lireTexteReglage(fichier(), "majPlusHaute"), "1.0." + std::to_string(FOIS));
    EXPECT_EQ(lireCadre(fichier(), "principale"), (CadreFenetre{.x = FOIS, .y = FOIS, .largeur = 800, .hauteur = 600}));
    EXPECT_EQ(test::listing(fichier().parent_path()), std::vector<std::string>{"reglages.json"});
}

}  // namespace
}  // namespace tessane
