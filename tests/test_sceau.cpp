/*
 * Tests the bundle seal. SetUp builds a 1.1.0 bundle with an extra empty folder and seals it
 * through fabrication::sceller, using the fixture's Signeur. sceauValable must accept that bundle
 * with the matching public key. It must refuse it under another key, or after any change to files,
 * folders, modes, links or the seal file itself. inventaireBundle's listing, and a seal assembled
 * by hand from it, show which entries are covered and that a link leading out of the bundle is
 * refused.
 */
#include "common/base64.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/bundle_essai.hpp"
#include "tests/support/signeur.hpp"
#include "tools/fabricant/fabrication.hpp"
#include "update/sceau.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;

class Sceau : public BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        faireBundle(bundle(), "1.1.0");
        // The empty folder is sealed too, so removing it must be noticed even though it holds no
        // file.
        fs::create_directories(bundle() / "vide");
        fabrication::sceller(bundle(), [this](std::string_view m) { return signeur.signer(m); });
    }
    [[nodiscard]] fs::path bundle() const { return racine() / "Tessane.app"; }
    [[nodiscard]] bool valable() const { return sceauValable(bundle(), signeur.publique()); }

    Signeur signeur;
};

TEST_F(Sceau, OfAnIntactBundlePasses)
{
    EXPECT_TRUE(valable());
}

struct Alteration {
    char const* nom;
    void (*faire)(fs::path const& bundle);
};

// Each alteration changes one thing in a freshly restored bundle and must be enough to break the
// seal.
Alteration const ALTERATIONS[] = {
    {"one_byte_changed", [](auto const& b) { poser(b / "tessane", "#!/bin/sh\necho 1.1.1\n"); }},
    {"file_added", [](auto const& b) { poser(b / "app" / "en-plus.js", "alert(1)"); }},
    {"folder_added", [](auto const& b) { fs::create_directory(b / "app" / "nouveau"); }},
    {"file_removed", [](auto const& b) { fs::remove(b / "app" / "index.html"); }},
    {"empty_folder_removed", [](auto const& b) { fs::remove(b / "vide"); }},
    {"mode_changed", [](auto const& b) { fs::permissions(b / "tessane", fs::perms(0777)); }},
    {"folder_mode_changed", [](auto const& b) { fs::permissions(b / "app", fs::perms(0700)); }},
    {"link_retargeted",
     [](auto const& b) {
         fs::remove(b / "Resources");
         fs::create_directory_symlink("vide", b / "Resources");
     }},
    {"link_replaced_by_its_folder",
     [](auto const& b) {
         fs::remove(b / "Resources");
         fs::create_directory(b / "Resources");
         poser(b / "Resources" / "index.html", "<!doctype html><title>Tessane 1.1.0</title>");
     }},
    {"seal_removed", [](auto const& b) { fs::remove(b / "sceau"); }},
    {"seal_truncated",
     [](auto const& b) {
         auto texte = contenu(b / "sceau");
         poser(b / "sceau", texte.substr(0, texte.size() - 1));
     }},
    {"seal_with_a_line_break", [](auto const& b) { poser(b / "sceau", contenu(b / "sceau") + "\n"); }},
};

TEST_F(Sceau, FailsForAnyChangeAfterSealing)
{
    auto const modele = racine() / "modele.app";
    // The pristine copy keeps Resources as a link; without copy_symlinks it would become a folder
    // and every later check would start from an already altered bundle.
    fs::copy(bundle(), modele, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (auto const& alteration : ALTERATIONS) {
        fs::remove_all(bundle());
        fs::copy(modele, bundle(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The restored bundle must pass first, so a failure below is caused by that alteration
        // alone.
        ASSERT_TRUE(valable()) << alteration.nom;
        alteration.faire(bundle());
        EXPECT_FALSE(valable()) << alteration.nom;
    }
}

TEST_F(Sceau, FailsUnderAnotherKey)
{
    Signeur const autre;
    EXPECT_FALSE(sceauValable(bundle(), autre.publique()));
}

TEST_F(Sceau, FailsWhenALinkLeadsOutOfTheBundleEvenIfSignedForIt)
{
    // Seen from the bundle root, the target goes into app and then up two levels, which leaves the
    // bundle.
    fs::create_directory_symlink("app/../..", bundle() / "dehors");
    // Sealing refuses such a link outright…
    EXPECT_THROW(fabrication::sceller(bundle(), [this](std::string_view m) { return signeur.signer(m); }),
                 std::exception);
    // …and a seal made by hand in the documented format that lists it does not pass,
    // while the same made without it does.
    auto const sceauALaMain = [this] {
        // Assembles a seal in the same shape: the list of entries as JSON, base64url-encoded after
        // MAGIE_SCEAU and a dot, then signed with the test key.
        auto liste = nlohmann::json::array();
        for (auto const& e : inventaireBundle(bundle())) {
            nlohmann::json objet{{"chemin", e.chemin}, {"mode", e.mode}};
            objet["type"] = e.type == EntreeSceau::Type::fichier ? "fichier"
                            : e.type == EntreeSceau::Type::lien  ? "lien"
                                                                 : "dossier";
            if (e.type == EntreeSceau::Type::fichier) objet["sha256"] = e.contenu;
            if (e.type == EntreeSceau::Type::lien) objet["cible"] = e.contenu;
            liste.push_back(objet);
        }
        auto const signee = std::string(MAGIE_SCEAU) + "." + versB64url(liste.dump());
        poser(bundle() / NOM_SCEAU, texteSceau(signee, signeur.signer(signee)));
    };
    sceauALaMain();
    EXPECT_FALSE(valable());
    fs::remove(bundle() / "dehors");
    sceauALaMain();
    EXPECT_TRUE(valable());
}

TEST_F(Sceau, ListsEveryEntryButItselfWithModesDigestsAndTargets)
{
    // Entries come sorted by path and never include the seal file itself; the link records its
    // target, and the script records its mode and a 64-character SHA-256 digest in hex.
    auto const entrees = inventaireBundle(bundle());
    std::vector<std::string> chemins;
    for (auto const& e : entrees) chemins.push_back(e.chemin);
    EXPECT_EQ(chemins,
              (std::vector<std::string>{"Info.json", "Resources", "app", "app/index.html", "tessane", "vide"}));
    EXPECT_EQ(entrees[1].type, EntreeSceau::Type::lien);
    EXPECT_EQ(entrees[1].contenu, "app");
    EXPECT_EQ(entrees[4].mode, 0755U);
    EXPECT_EQ(entrees[4].contenu.size(), 64U);
}

}  // namespace
}  // namespace tessane::test
