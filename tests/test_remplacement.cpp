/*
 * Tests the replacement step of an update on bundles made by faireBundle in the sandbox: 1.0.0
 * installed at Applications/Tessane.app, and 1.1.0 waiting under maj/travail/paquet.
 * remplacerApplication must put the new bundle in place, keep a copy of the old one in
 * maj/anciennes, and save the data file in a dated avant- folder. It must also prune older avant-
 * folders and copies, and on failure put the old bundle back and throw Refus. The timestamp
 * format, a swap across file systems and lancerOutil's exit status are covered too.
 */
#include "common/erreurs.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/bundle_essai.hpp"
#include "update/manuel.hpp"
#include "update/outils.hpp"
#include "update/remplacement.hpp"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;

class Remplacer : public BacASable {
protected:
    // Each test starts from two bundles and an existing data folder, so any failure comes from the
    // replacement itself.
    void SetUp() override
    {
        BacASable::SetUp();
        faireBundle(application(), "1.0.0");
        faireBundle(nouvelle(), "1.1.0");
        fs::create_directories(dossierDonnees());
    }
    [[nodiscard]] fs::path application() const { return racine() / "Applications" / "Tessane.app"; }
    [[nodiscard]] fs::path maj() const { return dossierDonnees() / "maj"; }
    [[nodiscard]] fs::path nouvelle() const { return maj() / "travail" / "paquet" / "Tessane.app"; }
    [[nodiscard]] fs::path anciennes() const { return maj() / "anciennes"; }
    // installee defaults to the installed bundle's version; tests pass other versions to change
    // the copy's name and how pruning ranks it.
    [[nodiscard]] Remplacement phase(std::string installee = "1.0.0") const
    {
        return {.dossier = maj(),
                .dossierDonnees = dossierDonnees(),
                .installee = std::move(installee),
                .application = application(),
                .nouvelle = nouvelle()};
    }
    [[nodiscard]] std::vector<std::string> dossiersAvant() const
    {
        std::vector<std::string> noms;
        for (auto const& nom : listing(maj())) {
            if (nom.starts_with("avant-")) noms.push_back(nom);
        }
        return noms;
    }
    // Creation times are as fine as the kernel's clock tick: space the entries out.
    static void attendre() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

TEST_F(Remplacer, PutsTheNewApplicationInPlaceAndKeepsTheDataAndTheOldOne)
{
    poser(dossierDonnees() / "donnees.json", R"({"societes":[]})");
    remplacerApplication(phase(), horloge);
    EXPECT_EQ(versionDe(application()), "1.1.0");
    EXPECT_EQ(contenu(application() / "tessane"), "#!/bin/sh\necho 1.1.0\n");
    EXPECT_FALSE(fs::exists(nouvelle()));
    EXPECT_FALSE(fs::exists(nouvelle().parent_path() / ".Tessane.app"));
    EXPECT_EQ(listing(application().parent_path()), std::vector<std::string>{"Tessane.app"});
    // The copy is named from phase().installee, so Tessane-1.0.0.app here.
    auto const copie = anciennes() / "Tessane-1.0.0.app";
    EXPECT_EQ(versionDe(copie), "1.0.0");
    // The copy keeps the executable mode and keeps Resources as a link rather than a copied
    // folder.
    EXPECT_EQ(fs::status(copie / "tessane").permissions(), fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(copie / "Resources"), "app");
    auto const avant = dossiersAvant();
    ASSERT_EQ(avant.size(), 1U);
    // avant-1.0.0-AAAA-MM-JJTHHMMSS
    std::string forme = avant[0];
    // Every digit becomes 9, so the name's shape is checked whatever the time:
    // avant-1.0.0-2025-03-07T141502 becomes avant-9.9.9-9999-99-99T999999.
    for (auto& c : forme) {
        if (c >= '0' && c <= '9') c = '9';
    }
    EXPECT_EQ(forme, "avant-9.9.9-9999-99-99T999999") << avant[0];
    EXPECT_TRUE(avant[0].starts_with("avant-1.0.0-")) << avant[0];
    EXPECT_EQ(contenu(maj() / avant[0] / "donnees.json"), R"({"societes":[]})");
}

TEST_F(Remplacer, MakesAnEmptyPreUpdateFolderWhenThereIsNoDataFile)
{
    remplacerApplication(phase(), horloge);
    auto const avant = dossiersAvant();
    ASSERT_EQ(avant.size(), 1U);
    EXPECT_EQ(listing(maj() / avant[0]), std::vector<std::string>{});
}

TEST_F(Remplacer, NamesThePreUpdateFolderByTheLocalTimeWithoutColons)
{
    // TZ is saved and restored at once, so the zone set here does not reach other tests.
    char const* const avant = std::getenv("TZ");
    std::optional<std::string> const ancien = avant ? std::optional<std::string>(avant) : std::nullopt;
    ::setenv("TZ", "Europe/Paris", 1);
    auto const stamp = horodatage(utc(2025, 3, 7, 13, 15) + std::chrono::seconds{2});
    if (ancien)
        ::setenv("TZ", ancien->c_str(), 1);
    else
        ::unsetenv("TZ");
    // Local time is used: 13:15:02 UTC on 7 March is 14:15:02 in Paris, which is one hour ahead at
    // that date; the colons are dropped.
    EXPECT_EQ(stamp, "2025-03-07T141502");
}

TEST_F(Remplacer, KeepsTheThreeNewestPreUpdateFoldersAndNothingElseIsTouched)
{
    // Three existing folders, each created 20 ms after the last, so their creation times differ;
    // adding the new one makes four, and only the oldest, 0.9.0-a, goes.
    for (auto const* nom : {"avant-0.9.0-a", "avant-0.9.1-b", "avant-0.9.2-c"}) {
        fs::create_directories(maj() / nom);
        attendre();
    }
    // A file in maj whose name does not start with avant- must survive the pruning.
    poser(maj() / "plus-haute-version.txt", "1.0.0");
    attendre();
    remplacerApplication(phase(), horloge);
    auto const avant = dossiersAvant();
    ASSERT_EQ(avant.size(), 3U);
    EXPECT_FALSE(fs::exists(maj() / "avant-0.9.0-a"));
    EXPECT_TRUE(fs::exists(maj() / "avant-0.9.1-b"));
    EXPECT_TRUE(fs::exists(maj() / "avant-0.9.2-c"));
    EXPECT_TRUE(fs::exists(maj() / "plus-haute-version.txt"));
}

TEST_F(Remplacer, KeepsTheTwoHighestOldCopiesComparingVersionsByNumber)
{
    // With the fresh 1.10.0 copy there are three; by number 1.10.0 > 1.9.3 > 1.2.0, so 1.2.0 goes,
    // whereas a text comparison would rank 1.10.0 below 1.9.3. The unrelated text file stays.
    for (auto const* nom : {"Tessane-1.2.0.app", "Tessane-1.9.3.app"}) fs::create_directories(anciennes() / nom);
    poser(anciennes() / "LISEZMOI.txt", "à garder");
    remplacerApplication(phase("1.10.0"), horloge);
    EXPECT_EQ(listing(anciennes()),
              (std::vector<std::string>{"LISEZMOI.txt", "Tessane-1.10.0.app", "Tessane-1.9.3.app"}));
}

// After going back to 1.2.0 by hand: the copy just made stays, beside the highest other one,
// so that a failed replacement still has it to put back.
TEST_F(Remplacer, NeverDeletesTheCopyJustMadeEvenWhenItsVersionIsTheLowest)
{
    // The copy just made, 1.2.0, is kept though it is the lowest; of the others only the highest,
    // 1.10.0, stays and 1.9.3 goes.
    for (auto const* nom : {"Tessane-1.9.3.app", "Tessane-1.10.0.app"}) fs::create_directories(anciennes() / nom);
    remplacerApplication(phase("1.2.0"), horloge);
    EXPECT_EQ(listing(anciennes()), (std::vector<std::string>{"Tessane-1.10.0.app", "Tessane-1.2.0.app"}));
}

TEST_F(Remplacer, ReplacesAnOldCopyOfTheSameVersionWithAFreshOne)
{
    fs::create_directories(anciennes() / "Tessane-1.0.0.app");
    // A stray file marks the stale copy; its absence afterwards shows the copy was made anew, not
    // merged.
    poser(anciennes() / "Tessane-1.0.0.app" / "perime", "");
    remplacerApplication(phase(), horloge);
    EXPECT_FALSE(fs::exists(anciennes() / "Tessane-1.0.0.app" / "perime"));
    EXPECT_EQ(versionDe(anciennes() / "Tessane-1.0.0.app"), "1.0.0");
}

TEST_F(Remplacer, ThatFailsWithTheOldApplicationGonePutsItBack)
{
    // The third argument replaces the swap: this one deletes the installed bundle and reports
    // failure, so the 1.0.0 bundle, with its mode, must come back from what was kept.
    auto const perdre = [](fs::path const&, fs::path const& app) {
        fs::remove_all(app);
        return false;
    };
    EXPECT_EQ(messageDe<Refus>([&] { remplacerApplication(phase(), horloge, perdre); }),
              std::string(REMPLACEMENT_IMPOSSIBLE) + manuel());
    EXPECT_EQ(versionDe(application()), "1.0.0");
    EXPECT_EQ(fs::status(application() / "tessane").permissions(), fs::perms(0755));
    // What was kept before the failure stays.
    EXPECT_EQ(dossiersAvant().size(), 1U);
    EXPECT_TRUE(fs::exists(anciennes() / "Tessane-1.0.0.app"));
}

TEST_F(Remplacer, ThatFailsForRealLeavesTheOldApplicationInPlace)
{
    // Without a new bundle the swap fails while the old one is still in place, and the message is
    // the same as in the previous case.
    fs::remove_all(nouvelle());
    EXPECT_EQ(messageDe<Refus>([&] { remplacerApplication(phase(), horloge); }),
              std::string(REMPLACEMENT_IMPOSSIBLE) + manuel());
    EXPECT_EQ(versionDe(application()), "1.0.0");
}

TEST_F(Remplacer, RefusesWhenTheCurrentApplicationCannotBeCopied)
{
    // Nothing to copy: the call refuses with COPIE_IMPOSSIBLE and leaves the waiting 1.1.0 bundle
    // untouched.
    fs::remove_all(application());
    EXPECT_EQ(messageDe<Refus>([&] { remplacerApplication(phase(), horloge); }), COPIE_IMPOSSIBLE);
    EXPECT_EQ(versionDe(nouvelle()), "1.1.0");
}

TEST_F(Remplacer, WorksAcrossFileSystems)
{
    // /dev/shm is another file system than the test's temporary folder.
    std::string modele = "/dev/shm/tessane-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place; the test is skipped where the folder cannot be made.
    if (::mkdtemp(modele.data()) == nullptr) GTEST_SKIP() << "pas de /dev/shm";
    auto const ailleurs = fs::path(modele) / "Tessane.app";
    faireBundle(ailleurs, "1.1.0");
    // A rename cannot cross file systems, so this checks that the swap still ends with a single
    // 1.1.0 bundle in place.
    EXPECT_TRUE(echangerApplications(ailleurs, application()));
    EXPECT_EQ(versionDe(application()), "1.1.0");
    EXPECT_EQ(listing(application().parent_path()), std::vector<std::string>{"Tessane.app"});
    fs::remove_all(modele);
}

TEST(LancerOutil, GivesTheExitStatusOrThatOfTheSignal)
{
    // The exit code comes back as is; output on either stream does not change a 0; a process
    // killed by signal 9 gives 128 + 9 = 137.
    EXPECT_EQ(lancerOutil("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(lancerOutil("/bin/sh", {"-c", "echo bruit; echo erreur >&2"}), 0);
    EXPECT_EQ(lancerOutil("/bin/sh", {"-c", "kill -9 $$"}), 128 + 9);
}

TEST(LancerOutil, WithAPathThatDoesNotExistFailsInsteadOfGivingAStatus)
{
    // A program that cannot be run throws ErreurSysteme, with a message naming only the file's
    // last component, instead of returning a status.
    EXPECT_EQ(messageDe<ErreurSysteme>([] { (void)lancerOutil("/bin/introuvable", {}); }),
              "Impossible d’ouvrir « introuvable » : le fichier ou le dossier n’existe pas.");
}

}  // namespace
}  // namespace tessane::test
