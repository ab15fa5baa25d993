/*
 * Tests Disque, which keeps the data text in donnees.json, creates its fichiers and
 * copies-automatiques folders when opened, and writes the whole text on each save. Before the
 * first save of each local day, it copies the former data file byte for byte to
 * copies-automatiques/donnees-YYYY-MM-DD.json. It keeps only the thirty newest names of that exact
 * form and leaves all other names alone. The day comes from the fixture's horloge read in the TZ
 * zone, so FuseauHoraire pins the zone and the tests move the clock. Further tests check that a
 * failed save keeps the former data with no temporary left, and that opening clears temporaries of
 * ended processes.
 */
#include "common/erreurs.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tessane {
namespace {

namespace fs = std::filesystem;
namespace ch = std::chrono;
using namespace std::string_literals;
using test::contenu;
using test::listing;
using test::poser;
using test::utc;

using Noms = std::vector<std::string>;

// Sets the local time zone for the scope, and puts back the former one.
class FuseauHoraire {
public:
    // Remembers the former TZ only when it was set, so the destructor can tell an unset variable
    // from a set one. tzset makes the C library read the new value at once.
    explicit FuseauHoraire(char const* zone)
    {
        if (char const* actuel = std::getenv("TZ")) avant_ = actuel;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Copying is deleted so that exactly one object puts the zone back.
    FuseauHoraire(FuseauHoraire const&) = delete;
    FuseauHoraire& operator=(FuseauHoraire const&) = delete;
    ~FuseauHoraire()
    {
        if (avant_) {
            ::setenv("TZ", avant_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> avant_;
};

// AUJOURDHUI gives "donnees-2024-05-31.json". Zero-padding gives the name form the store counts,
// and it makes such names sort by date.
std::string nomCopie(ch::sys_days jour)
{
    ch::year_month_day const date{jour};
    char texte[40];
    std::snprintf(texte, sizeof texte, "donnees-%04d-%02u-%02u.json", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return texte;
}

// The day treated as today; tests that leave the clock alone expect the sandbox clock to fall on
// it.
constexpr ch::sys_days AUJOURDHUI = ch::year{2024} / 5 / 31;

class Donnees : public test::BacASable {
protected:
    // A new Disque on the sandbox locations, given the fixture's horloge. Tests move
    // horloge.instant after opening and expect the store to follow.
    [[nodiscard]] Disque ouvrir() { return Disque(emplacements(), horloge); }
    [[nodiscard]] fs::path copies() const { return dossierDonnees() / "copies-automatiques"; }
    [[nodiscard]] fs::path fichierDonnees() const { return dossierDonnees() / "donnees.json"; }
    void aMidi(ch::sys_days jour) { horloge.instant = jour + ch::hours{12}; }

    // Dates far from midnight UTC stay on their day only in a known zone.
    FuseauHoraire const utc_{"UTC"};
};

TEST_F(Donnees, createsItsFoldersAndHasNothingToLoadBeforeTheFirstSave)
{
    auto const disque = ouvrir();
    // Before any save there is nothing to load, which gives nullopt and not an empty string.
    EXPECT_EQ(disque.charger(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(dossierDonnees()));
    EXPECT_TRUE(fs::is_directory(dossierDonnees() / "fichiers"));
    EXPECT_TRUE(fs::is_directory(copies()));
    EXPECT_EQ(disque.donnees(), fichierDonnees());
    EXPECT_EQ(disque.fichiers(), dossierDonnees() / "fichiers");
    EXPECT_EQ(disque.copies(), copies());
}

TEST_F(Donnees, firstSaveEverWritesTheTextAndMakesNoDailyCopy)
{
    auto disque = ouvrir();
    disque.enregistrer("{\"ecritures\":[]}");
    EXPECT_EQ(contenu(fichierDonnees()), "{\"ecritures\":[]}");
    EXPECT_EQ(disque.charger(), "{\"ecritures\":[]}");
    // No former file existed, so there was nothing to copy. The exact listing below also shows
    // that no temporary file was left.
    EXPECT_TRUE(listing(copies()).empty());
    EXPECT_EQ(listing(dossierDonnees()), (Noms{"copies-automatiques", "donnees.json", "fichiers"}));
}

TEST_F(Donnees, storesAndLoadsTheTextExactlyAsReceived)
{
    auto disque = ouvrir();
    std::string grand;
    for (int i = 0; grand.size() < 2'000'000; ++i) grand += "{\"libelle\":\"Écriture n°" + std::to_string(i) + "\"},";
    // The texts include an embedded NUL kept by the s suffix, a CRLF and two million characters.
    // The invalid JSON shows that the text is never parsed.
    for (auto const& texte :
         {"{}"s, "pas du JSON du tout"s, "Société Générale – 10 €\r\n\U0001F4B6"s, "a\0b"s, grand}) {
        disque.enregistrer(texte);
        EXPECT_EQ(contenu(fichierDonnees()), texte);
        EXPECT_EQ(disque.charger(), texte);
    }
}

TEST_F(Donnees, keepsTheStateFromBeforeTheDaysFirstSaveWhateverFollowsThatDay)
{
    auto disque = ouvrir();
    // The first save ever makes no copy, since no former file exists.
    aMidi(AUJOURDHUI - ch::days{1});
    disque.enregistrer("hier");
    aMidi(AUJOURDHUI);
    // At 08:00 UTC the day's first save copies "hier". At 16:00 that day's copy already exists and
    // is not overwritten, so it still holds "hier".
    horloge.instant -= ch::hours{4};
    disque.enregistrer("matin");
    horloge.instant += ch::hours{8};
    disque.enregistrer("soir");
    EXPECT_EQ(listing(copies()), Noms{nomCopie(AUJOURDHUI)});
    EXPECT_EQ(contenu(copies() / nomCopie(AUJOURDHUI)), "hier");
    EXPECT_EQ(disque.charger(), "soir");

    // The next day's first save copies the last text saved, "soir".
    aMidi(AUJOURDHUI + ch::days{1});
    disque.enregistrer("lendemain");
    EXPECT_EQ(listing(copies()), (Noms{nomCopie(AUJOURDHUI), nomCopie(AUJOURDHUI + ch::days{1})}));
    EXPECT_EQ(contenu(copies() / nomCopie(AUJOURDHUI + ch::days{1})), "soir");
}

TEST_F(Donnees, anEmptyTextLeavesAnEmptyFileAndTheFormerContentInTheDailyCopy)
{
    poser(fichierDonnees(), "ancien");
    auto disque = ouvrir();
    disque.enregistrer("");
    EXPECT_EQ(contenu(fichierDonnees()), "");
    EXPECT_EQ(disque.charger(), "");
    EXPECT_EQ(contenu(copies() / nomCopie(AUJOURDHUI)), "ancien");
}

TEST_F(Donnees, copiesTheDataFileByteForByteEvenWhenItIsNotText)
{
    // Bytes that are not UTF-8 and an embedded NUL: the copy is made without decoding.
    poser(fichierDonnees(), "caf\xe9\0\xff"s);
    auto disque = ouvrir();
    disque.enregistrer("neuf");
    EXPECT_EQ(contenu(copies() / nomCopie(AUJOURDHUI)), "caf\xe9\0\xff"s);
}

struct CasFuseau {
    char const* zone;
    Horloge::Instant instant;
    std::string_view copie;
};

class DateDeLaCopie : public Donnees, public ::testing::WithParamInterface<CasFuseau> {};

TEST_P(DateDeLaCopie, isTheLocalCalendarDate)
{
    // Nested inside the fixture's UTC zone and destroyed first, so the fixture's own restore still
    // finds its value.
    FuseauHoraire const fuseau{GetParam().zone};
    poser(fichierDonnees(), "avant");
    auto disque = ouvrir();
    horloge.instant = GetParam().instant;
    disque.enregistrer("apres");
    EXPECT_EQ(listing(copies()), Noms{std::string(GetParam().copie)});
}

INSTANTIATE_TEST_SUITE_P(
    Fuseaux, DateDeLaCopie,
    ::testing::Values(CasFuseau{"Europe/Paris", utc(2024, 5, 31, 22, 30), "donnees-2024-06-01.json"},
                      CasFuseau{"Europe/Paris", utc(2024, 5, 31, 21, 59), "donnees-2024-05-31.json"},
                      CasFuseau{"Europe/Paris", utc(2024, 12, 31, 23, 30), "donnees-2025-01-01.json"},
                      CasFuseau{"America/New_York", utc(2024, 6, 1, 2, 0), "donnees-2024-05-31.json"},
                      CasFuseau{"UTC", utc(2024, 2, 29, 23, 59), "donnees-2024-02-29.json"}));

TEST_F(Donnees, followsAChangeOfTimeZoneDuringTheRun)
{
    poser(fichierDonnees(), "avant");
    auto disque = ouvrir();
    // 22:30 UTC is still the 31st in UTC, so this save copies "avant" into that day's copy.
    horloge.instant = utc(2024, 5, 31, 22, 30);
    disque.enregistrer("en UTC");
    // In Paris the same instant falls on the 1st, so the next save is that day's first and copies
    // "en UTC". The zone is therefore read at each save, not once at opening.
    FuseauHoraire const paris{"Europe/Paris"};
    disque.enregistrer("à Paris");
    EXPECT_EQ(listing(copies()), (Noms{"donnees-2024-05-31.json", "donnees-2024-06-01.json"}));
    EXPECT_EQ(contenu(copies() / "donnees-2024-06-01.json"), "en UTC");
}

struct CasRetention {
    std::string_view description;
    int placees;         // daily copies already there, one a day, the last one yesterday
    bool copieDuJourLa;  // whether today's copy is among them (placed by hand)
    // Daily copies expected in the folder after the save.
    int survivantes;
};

class Retention : public Donnees, public ::testing::WithParamInterface<CasRetention> {};

TEST_P(Retention, keepsTheThirtyMostRecentDailyCopies)
{
    auto const& cas = GetParam();
    Noms noms;
    // The copies end today when placed by hand, and yesterday otherwise. They are pushed oldest
    // first: placees 3 without today's copy gives three days ago, two days ago, then yesterday.
    auto const dernier = cas.copieDuJourLa ? AUJOURDHUI : AUJOURDHUI - ch::days{1};
    for (int i = cas.placees - 1; i >= 0; --i) noms.push_back(nomCopie(dernier - ch::days{i}));
    for (auto const& nom : noms) poser(copies() / nom, "copie " + nom);
    poser(fichierDonnees(), "du jour");
    auto disque = ouvrir();
    disque.enregistrer("neuf");

    // When today's copy is absent, the save adds it as the newest.
    if (!cas.copieDuJourLa) noms.push_back(nomCopie(AUJOURDHUI));
    // Names sort by date, so the survivors are the last survivantes names. For example, 30 placed
    // up to yesterday plus today's copy make 31, and the oldest goes.
    Noms const attendus(noms.end() - cas.survivantes, noms.end());
    EXPECT_EQ(listing(copies()), attendus);
    // A hand-placed copy for today is kept as it was; otherwise today's copy holds the former
    // data.
    EXPECT_EQ(contenu(copies() / nomCopie(AUJOURDHUI)),
              cas.copieDuJourLa ? "copie " + nomCopie(AUJOURDHUI) : "du jour");
}

INSTANTIATE_TEST_SUITE_P(Copies, Retention,
                         ::testing::Values(CasRetention{"aucune", 0, false, 1},
                                           CasRetention{"vingtNeufPuisUneNouvelle", 29, false, 30},
                                           CasRetention{"trentePuisUneNouvelle", 30, false, 30},
                                           CasRetention{"trenteDontCelleDuJour", 30, true, 30},
                                           CasRetention{"trenteCinqPoseesALaMain", 35, false, 30},
                                           CasRetention{"trenteCinqDontCelleDuJour", 35, true, 30},
                                           CasRetention{"centAccumulees", 100, false, 30}),
                         [](auto const& essai) { return std::string(essai.param.description); });

TEST_F(Donnees, neverCountsNorDeletesNamesThatAreNotDailyCopies)
{
    // Ten names close to the daily form that differ in case, prefix, suffix, digit count or
    // extension.
    Noms const etrangers{"Donnees-2024-01-01.json",     "a-donnees-2024-01-01.json",
                         "donnees-0000-00-00.JSON",     "donnees-0000-00-00.json.bak",
                         "donnees-2024-01-01",          "donnees-2024-05-01.json\n",
                         "donnees-2024-1-01.json",      "donnees-2024-5-01.json",
                         "donnees-2024-05-01.json.bak", "notes.txt"};
    Noms copiesPlacees;
    // Thirty-two copies run from 32 days ago to yesterday; with today's copy that makes 33. The
    // three oldest go (begin()+3), which shows the strangers neither count toward the thirty nor
    // get removed.
    for (int i = 0; i < 32; ++i) copiesPlacees.push_back(nomCopie(AUJOURDHUI - ch::days{32 - i}));
    for (auto const& nom : etrangers) poser(copies() / nom, "étranger");
    for (auto const& nom : copiesPlacees) poser(copies() / nom, "copie");
    poser(fichierDonnees(), "du jour");
    auto disque = ouvrir();
    disque.enregistrer("neuf");

    auto attendus = etrangers;
    attendus.insert(attendus.end(), copiesPlacees.begin() + 3, copiesPlacees.end());
    attendus.push_back(nomCopie(AUJOURDHUI));
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(listing(copies()), attendus);
    for (auto const& nom : etrangers) EXPECT_EQ(contenu(copies() / nom), "étranger") << nom;
}

struct CasNomCopie {
    std::string nom;
    bool copie;
};

class NomDeCopie : public ::testing::TestWithParam<CasNomCopie> {};

TEST_P(NomDeCopie, isDonneesThenADateThenJson)
{
    EXPECT_EQ(estCopieDuJour(GetParam().nom), GetParam().copie) << GetParam().nom;
}

// The accepted form is donnees-, four ASCII digits, a dash, two digits, a dash, two digits, then
// .json and nothing more. 0000-00-00 and 9999-99-99 pass, so there is no calendar check.
// Full-width digits, wrong widths, other separators, another case, a leading space, or a trailing
// newline, NUL or suffix all fail.
INSTANTIATE_TEST_SUITE_P(
    Noms, NomDeCopie,
    ::testing::Values(CasNomCopie{"donnees-2024-05-31.json", true}, CasNomCopie{"donnees-0000-00-00.json", true},
                      CasNomCopie{"donnees-9999-99-99.json", true}, CasNomCopie{"donnees-2024-5-31.json", false},
                      CasNomCopie{"donnees-2024-05-031.json", false}, CasNomCopie{"donnees-20240-05-31.json", false},
                      CasNomCopie{"donnees-2024-05-31.json\n", false},
                      CasNomCopie{"donnees-2024-05-31.json.bak", false}, CasNomCopie{"donnees-2024-05-31.JSON", false},
                      CasNomCopie{"Donnees-2024-05-31.json", false}, CasNomCopie{" donnees-2024-05-31.json", false},
                      CasNomCopie{"donnees-2024_05_31.json", false}, CasNomCopie{"donnees-２０２４-05-31.json", false},
                      CasNomCopie{"donnees-2024-05-31json", false}, CasNomCopie{"donnees-2024-05-31.json\0"s, false},
                      CasNomCopie{"", false}));

TEST_F(Donnees, savesEvenWhenTheDailyCopyCannotBeMade)
{
    poser(fichierDonnees(), "ancien");
    auto disque = ouvrir();
    // After opening, a regular file takes the place of the copies folder, so no daily copy can be
    // made.
    fs::remove(copies());
    poser(copies(), "un fichier à la place du dossier");
    // The save still succeeds, and the file in the way is left unchanged.
    disque.enregistrer("neuf");
    EXPECT_EQ(disque.charger(), "neuf");
    EXPECT_EQ(contenu(copies()), "un fichier à la place du dossier");
}

TEST_F(Donnees, failsToLoadADataFileThatIsNotUtf8)
{
    // The bytes are not valid UTF-8, so charger throws ErreurSysteme instead of returning them.
    poser(fichierDonnees(), "{\"nom\":\"Soci\xe9t\xe9\"}");
    auto const disque = ouvrir();
    EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { (void)disque.charger(); }),
              "Impossible de lire « donnees.json » : le contenu n’est pas du texte UTF-8 valable.");
}

TEST_F(Donnees, withoutItsDataFolderLoadsNothingAndFailsToSave)
{
    poser(racine() / "bloque", "un fichier où le dossier devait être");
    // The data folder's path is a regular file, yet building the Disque does not throw.
    Disque disque{calculerEmplacements(racine() / "bloque", maison()), horloge};
    // Loading gives nullopt rather than an error; only saving throws.
    EXPECT_EQ(disque.charger(), std::nullopt);
    EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { disque.enregistrer("texte"); }),
              "Impossible d’enregistrer « donnees.json » : un élément du chemin n’est pas un dossier.");
    EXPECT_EQ(contenu(racine() / "bloque"), "un fichier où le dossier devait être");
}

TEST_F(Donnees, aFailedSaveKeepsTheFormerDataAndTheDailyCopyAndLeavesNoTemporaryFile)
{
    poser(fichierDonnees(), "ancien");
    auto disque = ouvrir();
    {
        // The limit of 4096 bytes applies inside this block only. The six-byte former file still
        // gets its daily copy, while the 10000-byte text is refused.
        test::LimiteTailleFichiers const limite{4096};
        EXPECT_EQ(test::messageDe<ErreurSysteme>([&] { disque.enregistrer(std::string(10'000, 'x')); }),
                  "Impossible d’enregistrer « donnees.json » : le fichier dépasse la taille permise.");
    }
    EXPECT_EQ(disque.charger(), "ancien");
    EXPECT_EQ(contenu(copies() / nomCopie(AUJOURDHUI)), "ancien");
    // The exact listings show that the failed write left no temporary file.
    EXPECT_EQ(listing(dossierDonnees()), (Noms{"copies-automatiques", "donnees.json", "fichiers"}));
    EXPECT_EQ(listing(copies()), Noms{nomCopie(AUJOURDHUI)});
}

TEST_F(Donnees, clearsWhatWritesOfEndedProcessesLeftInItsFolders)
{
    // The process id of a process that has ended.
    auto const mort = std::to_string(test::processusTermine());
    auto const vivant = std::to_string(::getpid());
    // Temporary names are a dot, the target name, .tmp-, a process id, a dash and a suffix.
    auto const interrompu = ".donnees.json.tmp-" + mort + "-0123456789abcdef";
    auto const enCours = ".donnees.json.tmp-" + vivant + "-0123456789abcdef";
    auto const dossiers = {dossierDonnees(), dossierDonnees() / "fichiers", copies(),
                           dossierDonnees() / "mises-de-cote"};
    for (auto const& dossier : dossiers) {
        poser(dossier / interrompu, "interrompu");
        poser(dossier / enCours, "en cours");
    }
    // Opening alone clears the ended process's file and keeps the living one's, whose write could
    // still be in progress.
    auto const disque = ouvrir();
    for (auto const& dossier : dossiers) {
        EXPECT_FALSE(fs::exists(dossier / interrompu)) << dossier;
        EXPECT_TRUE(fs::exists(dossier / enCours)) << dossier;
    }
}

}  // namespace
}  // namespace tessane
