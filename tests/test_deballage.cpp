#include "common/erreurs.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tools/fabricant/fabrication.hpp"
#include "update/deballage.hpp"
#include "update/manuel.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tessane::test {
namespace {

using fabrication::EntreeZip;
using Type = EntreeZip::Type;

EntreeZip dossier(std::string nom, unsigned mode = 0755)
{
    return {.nom = std::move(nom), .type = Type::dossier, .mode = mode, .contenu = {}};
}
EntreeZip fichier(std::string nom, std::string contenu = "x", unsigned mode = 0644)
{
    return {.nom = std::move(nom), .type = Type::fichier, .mode = mode, .contenu = std::move(contenu)};
}
EntreeZip lien(std::string nom, std::string cible)
{
    return {.nom = std::move(nom), .type = Type::lien, .mode = 0777, .contenu = std::move(cible)};
}

unsigned modeDe(std::filesystem::path const& chemin)
{
    struct stat info {};
    EXPECT_EQ(::lstat(chemin.c_str(), &info), 0) << chemin;
    return static_cast<unsigned>(info.st_mode) & 07777U;
}

class Deballage : public BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        std::filesystem::create_directories(travail());
    }
    [[nodiscard]] std::filesystem::path travail() const { return racine() / "travail"; }
    [[nodiscard]] std::filesystem::path cible() const { return travail() / "paquet"; }
    [[nodiscard]] std::filesystem::path zip() const { return racine() / "Tessane-1.1.0-Mac.zip"; }
    [[nodiscard]] static std::string refus() { return std::string(PAQUET_ILLISIBLE) + manuel(); }
};

TEST_F(Deballage, KeepsModesContentsAndLinksSoThatProgramsStayExecutable)
{
    fabrication::ecrireZip(zip(), {dossier("Tessane.app/"), fichier("Tessane.app/tessane", "#!/bin/sh\n", 0755),
                                   fichier("Tessane.app/Info.json", "{}", 0640), dossier("Tessane.app/app/", 0700),
                                   fichier("Tessane.app/app/index.html", "<p>"), lien("Tessane.app/Resources", "app")});
    deballer(zip(), cible());
    auto const app = cible() / "Tessane.app";
    EXPECT_EQ(modeDe(app / "tessane"), 0755U);
    EXPECT_EQ(modeDe(app / "Info.json"), 0640U);
    EXPECT_EQ(modeDe(app / "app"), 0700U);
    EXPECT_EQ(contenu(app / "tessane"), "#!/bin/sh\n");
    EXPECT_EQ(std::filesystem::read_symlink(app / "Resources"), "app");
    EXPECT_EQ(contenu(app / "Resources" / "index.html"), "<p>");
}

struct CasHostile {
    char const* nom;
    std::vector<EntreeZip> (*entrees)(std::filesystem::path const& racine);
};

// Each one, if unpacked naively, would put "evade" beside the working folder or read
// something outside through a link.
CasHostile const CAS_HOSTILES[] = {
    {"dot_dot",
     [](auto const&) {
         return std::vector{dossier("a/"), fichier("a/../../evade")};
     }},
    {"leading_dot_dot", [](auto const&) { return std::vector{fichier("../evade")}; }},
    {"absolute_name", [](auto const& r) { return std::vector{fichier((r / "evade").string())}; }},
    {"link_climbing_out",
     [](auto const&) {
         return std::vector{dossier("a/"), lien("a/l", "../../..")};
     }},
    {"link_to_an_absolute_path", [](auto const& r) { return std::vector{lien("l", r.string())}; }},
    {"writing_through_a_link",
     [](auto const&) {
         return std::vector{dossier("d/"), lien("l", "d"), fichier("l/evade")};
     }},
    {"link_out_through_another_link",
     [](auto const&) {
         return std::vector{lien("a", "."), lien("b", "a/..")};
     }},
    {"climbing_past_a_link_to_the_root",
     [](auto const&) {
         return std::vector{dossier("x/"), lien("x/y", ".."), lien("z", "x/y/..")};
     }},
};

TEST_F(Deballage, RefusesEveryEntryThatWouldLandOrLeadOutsideAndLeavesNothing)
{
    for (auto const& cas : CAS_HOSTILES) {
        fabrication::ecrireZip(zip(), cas.entrees(travail()));
        EXPECT_EQ(messageDe<Refus>([&] { deballer(zip(), cible()); }), refus()) << cas.nom;
        EXPECT_EQ(listing(travail()), std::vector<std::string>{}) << cas.nom;
        EXPECT_FALSE(std::filesystem::exists(racine() / "evade")) << cas.nom;
        std::filesystem::remove(zip());
    }
}

TEST_F(Deballage, AcceptsALinkThatClimbsButStaysInside)
{
    fabrication::ecrireZip(zip(), {dossier("a/"), dossier("a/b/"), fichier("a/f", "dedans"), lien("a/b/l", "../f")});
    deballer(zip(), cible());
    EXPECT_EQ(contenu(cible() / "a" / "b" / "l"), "dedans");
}

TEST_F(Deballage, RefusesWhatIsNotAZipArchiveAndAnExistingTarget)
{
    poser(zip(), "PK\x03\x04 ceci n’est pas une archive");
    EXPECT_EQ(messageDe<Refus>([&] { deballer(zip(), cible()); }), refus());
    EXPECT_FALSE(std::filesystem::exists(cible()));

    fabrication::ecrireZip(zip(), {fichier("f")});
    std::filesystem::create_directory(cible());
    EXPECT_EQ(messageDe<Refus>([&] { deballer(zip(), cible()); }), refus());
    EXPECT_EQ(messageDe<Refus>([&] { deballer(racine() / "absent.zip", travail() / "autre"); }), refus());
}

// A package that passed its digest may still unfold into far more than it weighs.
TEST_F(Deballage, RefusesAPackageThatUnpacksToMoreThanItsCapsAndLeavesNothing)
{
    PlafondsDeballage const plafonds{.octets = 1000, .entrees = 3};
    struct Cas {
        char const* nom;
        std::vector<EntreeZip> entrees;
        bool accepte;
    };
    // Zeros compress to almost nothing: the archives stay small whatever they unfold to.
    Cas const cas[] = {
        {"bytes_at_the_cap", {fichier("a", std::string(600, '\0')), fichier("b", std::string(400, '\0'))}, true},
        {"one_byte_over", {fichier("a", std::string(600, '\0')), fichier("b", std::string(401, '\0'))}, false},
        {"one_big_file", {fichier("a", std::string(1 << 20, '\0'))}, false},
        {"entries_at_the_cap", {dossier("d/"), fichier("d/a"), fichier("d/b")}, true},
        {"one_entry_over", {dossier("d/"), fichier("d/a"), fichier("d/b"), lien("d/l", "a")}, false},
    };
    for (auto const& c : cas) {
        fabrication::ecrireZip(zip(), c.entrees);
        if (c.accepte) {
            EXPECT_NO_THROW(deballer(zip(), cible(), plafonds)) << c.nom;
        } else {
            EXPECT_EQ(messageDe<Refus>([&] { deballer(zip(), cible(), plafonds); }), PAQUET_TROP_GROS) << c.nom;
            EXPECT_EQ(listing(travail()), std::vector<std::string>{}) << c.nom;
        }
        std::filesystem::remove_all(cible());
        std::filesystem::remove(zip());
    }
}

}  // namespace
}  // namespace tessane::test
