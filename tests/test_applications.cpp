#include "tests/support/bac_a_sable.hpp"
#include "update/applications.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace tessane::test {
namespace {

class Applications : public BacASable {
protected:
    // The bundles found, as paths relative to the folder, sorted.
    [[nodiscard]] std::vector<std::string> trouvees(std::filesystem::path const& dossier) const
    {
        std::vector<std::string> noms;
        for (auto const& chemin : applicationsDans(dossier))
            noms.push_back(chemin.lexically_relative(dossier).string());
        std::sort(noms.begin(), noms.end());
        return noms;
    }
};

struct CasArbre {
    char const* nom;
    std::vector<char const*> dossiers;
    std::vector<std::string> attendues;
};

CasArbre const CAS_ARBRES[] = {
    {"in_a_sub_folder", {"a/b/Tessane.app/app"}, {"a/b/Tessane.app"}},
    {"nested_bundle_not_entered", {"Tessane.app/Contents/Autre.app"}, {"Tessane.app"}},
    {"two_side_by_side", {"Tessane.app", "Vemo.app"}, {"Tessane.app", "Vemo.app"}},
    {"hidden_folders_walked", {".cache/Tessane.app"}, {".cache/Tessane.app"}},
    {"extension_case_sensitive", {"Tessane.APP", "Tessane.app.zip", "app"}, {}},
    {"empty", {}, {}},
};

TEST_F(Applications, FindsEveryBundleOfTheTreeWithoutEnteringOne)
{
    for (auto const& cas : CAS_ARBRES) {
        auto const dossier = racine() / cas.nom;
        std::filesystem::create_directories(dossier);
        for (auto const* d : cas.dossiers) std::filesystem::create_directories(dossier / d);
        EXPECT_EQ(trouvees(dossier), cas.attendues) << cas.nom;
    }
}

TEST_F(Applications, InAFolderThatDoesNotExistAreNone)
{
    EXPECT_TRUE(applicationsDans(racine() / "absent").empty());
}

TEST_F(Applications, DoNotFollowALinkToAFolder)
{
    std::filesystem::create_directories(racine() / "ailleurs" / "Tessane.app");
    std::filesystem::create_directories(racine() / "paquet");
    std::filesystem::create_directory_symlink("../ailleurs", racine() / "paquet" / "lien");
    EXPECT_EQ(trouvees(racine() / "paquet"), std::vector<std::string>{});
}

struct CasInfo {
    char const* nom;
    char const* json;  // nullptr: no Info.json
    bool ouvre;
    std::optional<std::string> identifiant;
    std::optional<std::string> version;
};

CasInfo const CAS_INFOS[] = {
    {"complete", R"({"identifiant":"fr.tessane.Tessane","versionCourte":"1.2.0"})", true, "fr.tessane.Tessane",
     "1.2.0"},
    {"version_as_a_number", R"({"identifiant":"fr.tessane.Tessane","versionCourte":1.2})", true, "fr.tessane.Tessane",
     std::nullopt},
    {"no_identifier", R"({"versionCourte":"1.2.0"})", true, std::nullopt, "1.2.0"},
    {"not_an_object", R"(["versionCourte"])", false, std::nullopt, std::nullopt},
    {"not_json", "versionCourte=1.2.0", false, std::nullopt, std::nullopt},
    {"no_info_file", nullptr, false, std::nullopt, std::nullopt},
};

TEST_F(Applications, OpenAsABundleOnlyWithAnInfoFileHoldingAnObject)
{
    for (auto const& cas : CAS_INFOS) {
        auto const bundle = racine() / cas.nom / "Tessane.app";
        std::filesystem::create_directories(bundle);
        if (cas.json != nullptr) poser(bundle / "Info.json", cas.json);
        auto const info = lireInfoApplication(bundle);
        ASSERT_EQ(info.has_value(), cas.ouvre) << cas.nom;
        if (!info) continue;
        EXPECT_EQ(info->identifiant, cas.identifiant) << cas.nom;
        EXPECT_EQ(info->versionCourte, cas.version) << cas.nom;
    }
}

}  // namespace
}  // namespace tessane::test
