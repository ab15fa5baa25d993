// The update rows through the headless driver, built with the test update settings, against
// the test site: the check, and an install whose relaunch the driver reports.

#include "tests/bac_a_sable.hpp"
#include "tests/bundle_essai.hpp"
#include "tests/maj/site_maj.hpp"
#include "tests/processus.hpp"
#include "tools/fabricant/fabrication.hpp"

#include <gtest/gtest.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture whose SetUp installs a sealed 1.0.0 bundle holding the driver and publishes a signed
// 1.0.1 on the test site. Every test therefore starts with an update on offer.
class PontMaj : public BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        // The test build trusts the authority found at this fixed place.
        fs::create_directories(fs::path(TESSANE_AC_ESSAI).parent_path());
        // `copy_file` throws if the target already exists unless `overwrite_existing` is given.
        // Each SetUp therefore replaces whatever a previous test left at this fixed place.
        fs::copy_file(site.autorite(), TESSANE_AC_ESSAI, fs::copy_options::overwrite_existing);
        // The driver runs from inside an installed, sealed 1.0.0.
        faireBundle(application(), "1.0.0");
        // The driver is copied in before `sceller` runs, so it is already inside the bundle when
        // that bundle is sealed.
        fs::copy_file(TESSANE_PONT, application() / "pont");
        fabrication::sceller(application(), signataire);
        // The maker publishes 1.0.1.
        auto const atelier = racine() / "atelier";
        faireBundle(atelier / "Tessane.app", "1.0.1");
        fabrication::sceller(atelier / "Tessane.app", signataire);
        auto const zip = fabrication::emballer(atelier / "Tessane.app", atelier);
        // The manifest's date and notes are the values the check reply must echo back.
        site.poser("vemo/telecharger/maj-mac.txt", fabrication::manifeste(zip, signataire, "2026-12-16", "Corrections."));
        site.poser("vemo/telecharger/" + zip.filename().string(), contenu(zip));
        // The zip's size is kept so that the check test can expect it in the reply's "taille".
        taille = static_cast<std::int64_t>(fs::file_size(zip));
    }

    [[nodiscard]] fs::path application() const { return racine() / "Applications" / "Tessane.app"; }

    // Numbers each body from id 1 and runs the bundle's own driver with `HOME` set to `maison()`.
    // It expects exit code 0 and returns the parsed reply lines.
    std::vector<json> executer(std::vector<json> const& corps)
    {
        auto lancement = lancementPont(maison(), requetes(corps));
        // This replaces `TESSANE_PONT` from `lancementPont`, so the driver runs from inside the
        // installed application.
        lancement.arguments = {(application() / "pont").string()};
        auto const resultat = lancer(lancement);
        EXPECT_EQ(resultat.code, 0) << resultat.erreurs;
        return reponses(resultat);
    }

    SiteMaj site;
    fabrication::ClePrivee const cle = fabrication::ClePrivee::lire(TESSANE_CLE_ESSAI_PRIVEE);
    // Members are initialised in declaration order, so `cle` is built before this lambda. The
    // lambda only reads `cle` when it is called.
    fabrication::Signataire const signataire = [this](std::string_view m) { return cle.signer(m); };
    // Stays 0 until SetUp sets it to the published zip's size.
    std::int64_t taille = 0;
};

TEST_F(PontMaj, checksThenInstallsAndReportsTheRelaunchRightAfterTheReply)
{
    EXPECT_EQ(executer({{{"op", "majVerifier"}}}),
              std::vector<json>{json({{"id", 1},
                                      {"valeur",
                                       {{"aJour", false},
                                        {"installee", "1.0.0"},
                                        {"version", "1.0.1"},
                                        {"date", "2026-12-16"},
                                        {"notes", "Corrections."},
                                        {"taille", taille}}}})});

    // An accepted install gives two lines: the reply for id 1, then a line with no id that reports
    // the relaunch. The bundle then reads as 1.0.1.
    EXPECT_EQ(executer({{{"op", "majInstaller"}, {"version", "1.0.1"}}}),
              (std::vector<json>{json({{"id", 1}, {"valeur", {{"ok", true}, {"version", "1.0.1"}, {"ancienne", "1.0.0"}}}}),
                                 json({{"relance", true}})}));
    EXPECT_EQ(versionDe(application()), "1.0.1");
}

TEST_F(PontMaj, aRefusedInstallIsAnsweredWithItsSentenceAndNoRelaunch)
{
    // Another version than the one on offer, and none at all.
    for (auto const& corps : {json{{"op", "majInstaller"}, {"version", "1.0.2"}}, json{{"op", "majInstaller"}}}) {
        // The wrong version and the missing one get the same sentence, with a single line and no
        // relaunch line.
        EXPECT_EQ(executer({corps}),
                  std::vector<json>{json(
                      {{"id", 1},
                       {"erreur", "La version proposée a changé : cliquez de nouveau sur « Rechercher une mise à jour »."}})})
            << corps.dump();
    }
    // A refused install leaves the installed bundle at 1.0.0.
    EXPECT_EQ(versionDe(application()), "1.0.0");
}

}  // namespace
}  // namespace tessane::test
