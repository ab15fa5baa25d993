/*
 * Tests the backup service Secours: how it remembers a chosen backup folder in a JSON setting
 * file, reports that folder's state through the bridge, lists backups from the chosen folder, the
 * daily-copies folder and an internal set-aside folder, and reads, writes, deletes and sets aside
 * backup files. Each fixture builds a fresh sandbox through BacASable, then a Disque and a Secours
 * over its data folder, so every test starts with no setting file and no chosen folder.
 * Parameterised suites run tables of cases through one test body each, and the PrintTo overloads
 * make a failure show the case's name. Failures are compared as text through echec, which folds
 * the exception kind and its message into one string. The permission cases run the bridge as a
 * separate process under the nobody user and need root.
 */
#include "backup/secours.hpp"
#include "bridge/dispatcher.hpp"
#include "common/erreurs.hpp"
#include "common/fichiers.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// "Refus: …", "ErreurSysteme: …" or "aucune": which kind of failure, and its sentence.
template <typename F>
std::string echec(F&& action)
{
    // The specific handlers must come before std::exception: if Refus or ErreurSysteme derive from
    // it, a std::exception handler placed first would catch them and every failure would read
    // "autre: …".
    try {
        action();
    } catch (Refus const& e) {
        return std::string("Refus: ") + e.what();
    } catch (ErreurSysteme const& e) {
        return std::string("ErreurSysteme: ") + e.what();
    } catch (std::exception const& e) {
        return std::string("autre: ") + e.what();
    }
    // Reached only when the action returned normally; an exception not derived from std::exception
    // is not caught here and leaves echec.
    return "aucune";
}

// Runs each posted task at once on the caller's thread, so work the bridge posts to its loop is
// done before poster returns and no event loop has to be pumped.
class BoucleDirecte final : public Boucle {
public:
    void poster(Tache tache) override { tache(); }
};

// True when any entry name in the folder is judged temporary by fichiers::estTemporaire; used to
// check that a write left no stray temporary file behind.
bool aDesTemporaires(fs::path const& dossier)
{
    auto const n = listing(dossier);
    return std::any_of(n.begin(), n.end(), [](std::string const& nom) { return fichiers::estTemporaire(nom); });
}

// Base fixture: a sandbox, a Disque over its locations, and a Secours over the sandbox's data
// folder and that Disque's copies folder.
class SecoursTest : public BacASable {
protected:
    void SetUp() override
    {
        // The sandbox must exist before Disque and Secours are built over its paths.
        BacASable::SetUp();
        // Held in std::optional so construction waits until SetUp, after the sandbox folders
        // exist.
        disque_.emplace(emplacements(), horloge);
        // The tests' copies() helper names this same folder under the data folder; the reading
        // tests depend on the two agreeing.
        secours_.emplace(dossierDonnees(), disque_->copies());
    }

    Secours& secours() { return *secours_; }
    // The setting file where retenir stores the chosen path; an absent, unreadable or malformed
    // file means no choice.
    [[nodiscard]] fs::path reglage() const { return dossierDonnees() / "sauvegarde-auto.json"; }
    [[nodiscard]] fs::path copies() const { return dossierDonnees() / "copies-automatiques"; }
    // The internal set-aside folder, used when no ready folder is chosen; its absence is checked
    // to prove nothing fell back here.
    [[nodiscard]] fs::path interne() const { return dossierDonnees() / "mises-de-cote"; }
    // Lies under the sandbox root rather than the data folder, standing for a removable disk;
    // nothing is created here by the call.
    [[nodiscard]] fs::path cle(std::string const& nom = "Sauvegardes") const { return racine() / "cle" / nom; }

    // Chooses a writable folder of that name.
    fs::path choisirPret(std::string const& nom = "Sauvegardes")
    {
        // Creating the folder first makes the remembered choice ready rather than lost.
        auto const dossier = cle(nom);
        fs::create_directories(dossier);
        secours().retenir(dossier);
        return dossier;
    }

    // The state report as the page receives it.
    json etatParLePont()
    {
        // A direct loop and a one-worker Travaux are enough for one state request; Services gets a
        // null second argument here.
        BoucleDirecte boucle;
        Travaux travaux{1};
        Services services{*disque_, nullptr, {.boucle = boucle, .arrierePlan = travaux, .taches = travaux}};
        std::optional<Reponse> recue;
        // The request is sent as the principal page with the "compta" protocol, and the Repondeur
        // keeps the reply in recue.
        recevoir(services, json{{"op", "secoursEtat"}}, {.principal = true, .protocole = "compta"},
                 Repondeur{[&](Reponse r) { recue = std::move(r); }});
        EXPECT_TRUE(recue.has_value());
        // Returning null keeps the test from dereferencing an empty optional; the comparison that
        // follows then fails on its own.
        if (!recue) return nullptr;
        // The streamed message is evaluated only when the assertion fails, so *recue->erreur is
        // read only when an error is present.
        EXPECT_FALSE(recue->erreur.has_value()) << *recue->erreur;
        return recue->valeur;
    }

    // Emplaced in SetUp; the Secours below is built over the copies folder this object reports.
    std::optional<Disque> disque_;
    std::optional<Secours> secours_;
};

// ---------------------------------------------------------------------------------------
// The chosen folder's state.

json const NON_CHOISI = {{"possible", true}, {"choisi", false}, {"pret", false}, {"nom", ""}};

// Expected report for a remembered folder; unlike NON_CHOISI it carries "perdu", so JSON equality
// also checks that the key is absent when nothing is chosen.
json choisi(bool pret, bool perdu, std::string const& nom)
{
    return {{"possible", true}, {"choisi", true}, {"pret", pret}, {"perdu", perdu}, {"nom", nom}};
}

// One way of leaving the setting file and the disk, with the report the page must then receive.
struct CasEtat {
    char const* nom;
    // Writes the setting file (or not) and whatever lies at the chosen path, under `racine`.
    std::function<void(fs::path const& racine, fs::path const& reglage)> preparer;
    // Compared with the whole report, so an extra or missing key fails the case.
    json attendu;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(CasEtat const& cas, std::ostream* flux)
{
    *flux << cas.nom;
}

// Quotes and escapes a path as a JSON string literal, so hand-written setting text stays valid
// JSON with accented names such as "Clé USB".
std::string cheminJson(fs::path const& chemin)
{
    return json(chemin.string()).dump();
}

// The first cases leave no usable setting and all must report NON_CHOISI; the rest remember a path
// and differ in what lies there.
CasEtat const CAS_ETAT[] = {
    {"aucunReglage", [](auto const&, auto const&) {}, NON_CHOISI},
    {"cheminVide", [](auto const&, auto const& r) { poser(r, R"({"chemin":""})"); }, NON_CHOISI},
    {"cheminNombre", [](auto const&, auto const& r) { poser(r, R"({"chemin":12})"); }, NON_CHOISI},
    {"pasDuJson", [](auto const& racine, auto const& r) { poser(r, "chemin=" + (racine / "cle").string()); },
     NON_CHOISI},
    {"fichierVide", [](auto const&, auto const& r) { poser(r, ""); }, NON_CHOISI},
    {"uneListe", [](auto const& racine, auto const& r) { poser(r, "[" + cheminJson(racine / "cle") + "]"); },
     NON_CHOISI},
    {"unTexte", [](auto const& racine, auto const& r) { poser(r, cheminJson(racine / "cle")); }, NON_CHOISI},
    {"sansChemin",
     [](auto const& racine, auto const& r) { poser(r, R"({"dossier":)" + cheminJson(racine / "cle") + "}"); },
     NON_CHOISI},
    {"unMembreQuiNEstPasDuTexte",
     [](auto const& racine, auto const& r) {
         // The folder exists, so the only reason for NON_CHOISI is the non-text "version" member:
         // one non-string member rejects the whole setting.
         fs::create_directories(racine / "cle");
         poser(r, R"({"chemin":)" + cheminJson(racine / "cle") + R"(,"version":2})");
     },
     NON_CHOISI},
    {"reglageIllisibleCarCEstUnDossier", [](auto const&, auto const& r) { fs::create_directories(r); }, NON_CHOISI},
    {"membresEnPlusIgnores",
     [](auto const& racine, auto const& r) {
         fs::create_directories(racine / "cle");
         // Extra string members beside "chemin" are ignored, unlike the number member in the
         // previous case.
         poser(r, R"({"ancien":"/ailleurs","chemin":)" + cheminJson(racine / "cle") + R"(,"note":"x"})");
     },
     choisi(true, false, "cle")},
    {"dossierPret",
     [](auto const& racine, auto const& r) {
         fs::create_directories(racine / "Sauvegardes");
         // A plain existing folder the test user can write into: chosen, ready, not lost.
         poser(r, R"({"chemin":)" + cheminJson(racine / "Sauvegardes") + "}");
     },
     choisi(true, false, "Sauvegardes")},
    {"barreFinaleDansLeReglage",
     [](auto const& racine, auto const& r) {
         fs::create_directories(racine / "Sauvegardes");
         // The setting ends in a separator, yet the reported name is "Sauvegardes": the trailing
         // slash is dropped before the last element is taken, since the filename of a path ending
         // in "/" is empty.
         poser(r, R"({"chemin":)" + cheminJson(racine.string() + "/Sauvegardes/") + "}");
     },
     choisi(true, false, "Sauvegardes")},
    {"nomAccentue",
     [](auto const& racine, auto const& r) {
         // The accented, space-containing name must come back unchanged in the report.
         fs::create_directories(racine / "Clé USB");
         poser(r, R"({"chemin":)" + cheminJson(racine / "Clé USB") + "}");
     },
     choisi(true, false, "Clé USB")},
    {"lienVersUnDossier",
     [](auto const& racine, auto const& r) {
         fs::create_directories(racine / "vrai");
         // A link to a real folder counts as ready, and the name reported is the link's, not its
         // target's "vrai".
         fs::create_directory_symlink(racine / "vrai", racine / "Lien");
         poser(r, R"({"chemin":)" + cheminJson(racine / "Lien") + "}");
     },
     choisi(true, false, "Lien")},
    {"fichierOrdinaire",
     [](auto const& racine, auto const& r) {
         poser(racine / "notes.txt", "x");
         // A regular file is chosen but neither ready nor usable, so it is reported as lost.
         poser(r, R"({"chemin":)" + cheminJson(racine / "notes.txt") + "}");
     },
     choisi(false, true, "notes.txt")},
    {"dossierAbsent",
     [](auto const& racine, auto const& r) {
         // A path whose parents do not exist, as for a disk that is not plugged in: chosen, lost,
         // named by its last element.
         poser(r, R"({"chemin":)" + cheminJson(racine / "Volumes" / "Cle" / "Sauvegardes") + "}");
     },
     choisi(false, true, "Sauvegardes")},
    {"lienCasse",
     [](auto const& racine, auto const& r) {
         // The link's target is never created, so the broken link is treated like an absent
         // folder.
         fs::create_directory_symlink(racine / "parti", racine / "Lien");
         poser(r, R"({"chemin":)" + cheminJson(racine / "Lien") + "}");
     },
     choisi(false, true, "Lien")},
};

// Runs every CAS_ETAT row through the same test body.
class EtatDuSecours : public SecoursTest, public ::testing::WithParamInterface<CasEtat> {};

TEST_P(EtatDuSecours, reportsTheChosenFolderStateToThePage)
{
    // Sets up the disk and the setting before the state is asked for; Secours reads the setting at
    // that point, not at construction.
    GetParam().preparer(racine(), reglage());
    EXPECT_EQ(etatParLePont(), GetParam().attendu);
}

// The case name becomes the test name, so each nom must be a valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(Reglages, EtatDuSecours, ::testing::ValuesIn(CAS_ETAT),
                         [](auto const& cas) { return std::string(cas.param.nom); });

// Remembering writes the setting, changes dossier() and the bridge report together.
TEST_F(SecoursTest, rememberedFolderIsStoredAsCompactJsonWithItsAbsolutePath)
{
    auto const dossier = cle("Clé USB");
    fs::create_directories(dossier);
    secours().retenir(dossier);
    // The exact text is compact JSON with one member; the path needs no escaping here, and
    // non-ASCII characters stay raw UTF-8.
    EXPECT_EQ(contenu(reglage()), R"({"chemin":")" + dossier.string() + R"("})");
    EXPECT_EQ(secours().dossier(), dossier);
    EXPECT_EQ(etatParLePont(), choisi(true, false, "Clé USB"));
    // No temporary file from writing the setting may stay in the data folder.
    EXPECT_FALSE(aDesTemporaires(dossierDonnees()));
}

// A relative path with a trailing slash, given while the working directory is the sandbox root,
// must be stored absolute and without the slash.
TEST_F(SecoursTest, rememberedRelativePathBecomesAbsoluteWithoutTrailingSlash)
{
    fs::create_directories(cle());
    auto const ici = fs::current_path();
    // The working directory is process-wide, so it is put back right after the call and before any
    // assertion.
    fs::current_path(racine());
    secours().retenir("cle/Sauvegardes/");
    fs::current_path(ici);
    // Parsed and compared as JSON, so only the stored value matters, not its spacing.
    EXPECT_EQ(json::parse(contenu(reglage())), json({{"chemin", cle().string()}}));
}

// A second choice overrides the first even though its folder does not exist.
TEST_F(SecoursTest, aNewChoiceReplacesTheEarlierOneAndNeedNotExist)
{
    choisirPret("Premier");
    // retenir accepts a path that does not exist yet; the report then shows it as lost.
    secours().retenir(racine() / "Volumes" / "Second");
    EXPECT_EQ(secours().dossier(), racine() / "Volumes" / "Second");
    EXPECT_EQ(etatParLePont(), choisi(false, true, "Second"));
}

// When the setting cannot be written, the failure is an ErreurSysteme carrying the system's reason
// in French.
TEST_F(SecoursTest, rememberingFailsWithTheSystemsReasonWhenTheSettingCannotBeWritten)
{
    // A regular file where the data folder should be, so any path below it fails.
    poser(racine() / "pas-un-dossier", "x");
    // A separate Secours whose data folder is that file; the fixture's own Secours is left alone.
    Secours bloque{racine() / "pas-un-dossier", copies()};
    EXPECT_EQ(echec([&] { bloque.retenir(cle()); }),
              "ErreurSysteme: Impossible d’enregistrer « sauvegarde-auto.json » : un élément du chemin n’est pas "
              "un dossier.");
}

// Construction alone must create nothing: not the setting file, not the set-aside folder.
TEST_F(SecoursTest, creatingTheBackupObjectTouchesNoFile)
{
    auto const avant = listing(dossierDonnees());
    Secours const nouveau{dossierDonnees(), copies()};
    EXPECT_EQ(listing(dossierDonnees()), avant);
    EXPECT_FALSE(fs::exists(interne()));
}

// The current user's write permission, asked as an ordinary user: root may write anywhere.
struct CasDroits {
    // Used only as the test name.
    char const* nom;
    // Whether the chosen folder and its backup are handed to nobody; otherwise they stay owned by
    // root.
    bool aNobody;
    // Mode applied to the chosen folder after its file is placed.
    fs::perms droits;
    // Expected "pret" in the report when the bridge runs as nobody.
    bool pret;
};

void PrintTo(CasDroits const& cas, std::ostream* flux)
{
    *flux << cas.nom;
}

class PontCommeNobody : public SecoursTest {
protected:
    void SetUp() override
    {
        SecoursTest::SetUp();
        // These cases need root to change owners and to run the bridge under nobody; the macro
        // receives that reason.
        TESSANE_EXIGER_ROOT("donner des dossiers à nobody et lancer le pont en son nom");
    }

    // A home folder and a chosen folder that "nobody" can reach; the data folder is its own.
    fs::path preparerPourNobody(CasDroits const& cas)
    {
        // Mode 0755 on the sandbox root so nobody can pass through it to the chosen folder.
        fs::permissions(racine(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        // The data folder nobody's bridge will use under its home, in the usual ~/.local/share
        // layout.
        auto const donnees = maison() / ".local" / "share" / "Vemo";
        fs::create_directories(donnees);
        auto const dossier = racine() / "cle" / "Sauvegardes";
        fs::create_directories(dossier);
        // Placed before the mode is applied, since a read-only folder would block this write.
        poser(dossier / "vemo-auto-2024-05-30.json", "ancienne");
        // The setting is written directly, as retenir would, so nobody's bridge finds the folder
        // already chosen.
        poser(donnees / "sauvegarde-auto.json", json{{"chemin", dossier.string()}}.dump());
        // lchown changes links themselves rather than their targets; every entry under the home
        // becomes nobody's.
        for (auto const& entree : fs::recursive_directory_iterator(maison())) {
            EXPECT_EQ(::lchown(entree.path().c_str(), UID_NOBODY, GID_NOBODY), 0);
        }
        // The iterator yields only the entries below the home, so the home itself is changed
        // separately.
        EXPECT_EQ(::lchown(maison().c_str(), UID_NOBODY, GID_NOBODY), 0);
        if (cas.aNobody) {
            EXPECT_EQ(::lchown(dossier.c_str(), UID_NOBODY, GID_NOBODY), 0);
            EXPECT_EQ(::lchown((dossier / "vemo-auto-2024-05-30.json").c_str(), UID_NOBODY, GID_NOBODY), 0);
        }
        // Applied last so the earlier writes are not blocked; for a folder left to root, 0755
        // still denies nobody writing.
        fs::permissions(dossier, cas.droits);
        return dossier;
    }

    // Runs the bridge as a separate process under nobody, feeding it the given requests, and
    // returns its exit code and output.
    Resultat pontCommeNobody(std::vector<json> const& corps)
    {
        auto lancement = lancementPont(maison(), requetes(corps));
        lancement.arguments = commeNobody(lancement.arguments);
        return lancer(lancement);
    }
};

// Runs each CasDroits row through the permission test.
class DroitsDuDossier : public PontCommeNobody, public ::testing::WithParamInterface<CasDroits> {};

TEST_P(DroitsDuDossier, folderIsReadyOnlyWhenTheUserMayWriteIntoIt)
{
    // The returned folder path is not needed here.
    preparerPourNobody(GetParam());
    auto const resultat = pontCommeNobody({json{{"op", "secoursEtat"}}});
    // A non-zero exit shows the bridge's error output.
    ASSERT_EQ(resultat.code, 0) << resultat.erreurs;
    auto const r = reponses(resultat);
    // Exactly one reply is expected for the one request.
    ASSERT_EQ(r.size(), 1U) << resultat.sortie;
    // The folder exists in every case, so "perdu" is always false; only "pret" follows the
    // permissions.
    EXPECT_EQ(r[0]["valeur"], choisi(GetParam().pret, false, "Sauvegardes"));
}

// Mode 0555: read and enter for everyone, write for no one.
constexpr auto LECTURE_SEULE = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
// Mode 0755: only the owner may write, so readiness depends on whether nobody is the owner.
constexpr auto ECRITURE_PROPRIETAIRE = LECTURE_SEULE | fs::perms::owner_write;

// Own read-only folder: not ready; own 0755 folder: ready; root's 0755 folder: not ready, since
// nobody falls under "others" with r-x only.
INSTANTIATE_TEST_SUITE_P(Utilisateur, DroitsDuDossier,
                         ::testing::Values(CasDroits{"sienEnLectureSeule", true, LECTURE_SEULE, false},
                                           CasDroits{"sienInscriptible", true, ECRITURE_PROPRIETAIRE, true},
                                           CasDroits{"aRootInscriptibleParRootSeul", false, ECRITURE_PROPRIETAIRE,
                                                     false}),
                         [](auto const& cas) { return std::string(cas.param.nom); });

// In a folder it cannot write, nobody may still list and read, but writing and deleting are
// refused and setting aside falls back to the internal folder.
TEST_F(PontCommeNobody, readOnlyFolderIsListedAndReadButNeverWrittenAndSetAsideGoesInside)
{
    // The case name is unused here; only ownership and mode matter.
    auto const dossier = preparerPourNobody({"", true, LECTURE_SEULE, false});
    auto const resultat = pontCommeNobody({
        {{"op", "secoursLister"}},
        {{"op", "secoursLire"}, {"nom", "vemo-auto-2024-05-30.json"}},
        {{"op", "secoursEcrire"}, {"nom", "vemo-auto-2024-05-31.json"}, {"texte", "nouvelle"}},
        {{"op", "secoursSupprimer"}, {"nom", "vemo-auto-2024-05-30.json"}},
        {{"op", "secoursMettreDeCote"}, {"nom", "vemo-avant-maj-2024-05-31-142501.json"}, {"texte", "copie"}},
    });
    ASSERT_EQ(resultat.code, 0) << resultat.erreurs;
    auto const r = reponses(resultat);
    // One reply per request, in request order.
    ASSERT_EQ(r.size(), 5U) << resultat.sortie;
    // The existing backup is listed with origin "dossier".
    EXPECT_EQ(r[0]["valeur"], json::parse(R"([{"nom":"vemo-auto-2024-05-30.json","origine":"dossier"}])"));
    EXPECT_EQ(r[1]["valeur"], "ancienne");
    // Writing and deleting both give the unavailable-folder refusal rather than a system error.
    EXPECT_EQ(r[2]["erreur"], "Dossier de sauvegarde indisponible");
    EXPECT_EQ(r[3]["erreur"], "Dossier de sauvegarde indisponible");
    EXPECT_EQ(r[4]["valeur"], "dans les données d’Tessane de ce Mac");
    // The read-only folder still holds only its original file.
    EXPECT_EQ(listing(dossier), std::vector<std::string>{"vemo-auto-2024-05-30.json"});
    // The set-aside copy lands in nobody's own data folder, under "mises-de-cote".
    EXPECT_EQ(contenu(maison() / ".local/share/Vemo/mises-de-cote/vemo-avant-maj-2024-05-31-142501.json"), "copie");
}

// ---------------------------------------------------------------------------------------
// Backup names.

struct CasNom {
    // A string_view, so names with an embedded NUL keep their full length.
    std::string_view nom;
    // Expected results of the free predicates aNous, lisible and copieMac for that name.
    bool aNous;
    bool lisible;
    bool copieMac;
};

// The name is printed as a JSON string so newlines and NUL show escaped in failure messages.
void PrintTo(CasNom const& cas, std::ostream* flux)
{
    *flux << json(std::string(cas.nom)).dump();
}

// Needs no sandbox, since the three predicates only look at the name.
class NomsDeSauvegarde : public ::testing::TestWithParam<CasNom> {};

// Each name is checked against all three predicates, so a name accepted by the wrong test also
// fails.
TEST_P(NomsDeSauvegarde, eachNameTestAcceptsExactlyItsPattern)
{
    auto const& cas = GetParam();
    EXPECT_EQ(aNous(cas.nom), cas.aNous) << cas.nom;
    EXPECT_EQ(lisible(cas.nom), cas.lisible) << cas.nom;
    EXPECT_EQ(copieMac(cas.nom), cas.copieMac) << cas.nom;
}

using namespace std::string_view_literals;

// Own names need an exact date and, for the before-restore and before-update kinds, a six-digit
// time; any prefix, suffix, case change, trailing newline or "(1)" rejects them. In every row
// where aNous is true, lisible is true too. Other backups accept a lowercase ASCII word with
// hyphens and an optional " (n)" of one to three digits. The "\0"sv literal keeps the NUL inside
// the name, which a plain char pointer would cut off.
INSTANTIATE_TEST_SUITE_P(
    Motifs, NomsDeSauvegarde,
    ::testing::Values(
        // The program's own.
        CasNom{"vemo-auto-2024-05-31.json", true, true, false},
        CasNom{"vemo-avant-restauration-2024-05-31-142501.json", true, true, false},
        CasNom{"vemo-avant-maj-2024-05-31-142501.json", true, true, false},
        CasNom{"vemo-auto-9999-99-99.json", true, true, false},  // digits, not a calendar
        CasNom{"vemo-auto-2024-05-31 (1).json", false, false, false},
        CasNom{"vemo-avant-maj-2024-05-31.json", false, false, false},
        CasNom{"vemo-avant-maj-2024-05-31-14250.json", false, false, false},
        CasNom{"vemo-avant-maj-2024-05-31-1425011.json", false, false, false},
        CasNom{"vemo-avant-2024-05-31-142501.json", false, false, false},
        CasNom{"vemo-auto-2024-05-31-142501.json", false, false, false},
        CasNom{"Vemo-auto-2024-05-31.json", false, false, false},
        CasNom{"vemo-auto-2024-05-31.JSON", false, false, false},
        CasNom{"vemo-auto-2024-5-31.json", false, false, false},
        CasNom{"vemo-auto-2024-05-31.json\n", false, false, false},
        CasNom{"vemo-avant-maj-2024-05-31-142501.json\n", false, false, false},
        CasNom{"vemo-auto-2024-05-31.json\0"sv, false, false, false},
        CasNom{" vemo-auto-2024-05-31.json", false, false, false},
        CasNom{"../vemo-auto-2024-05-31.json", false, false, false},
        CasNom{"x-vemo-auto-2024-05-31.json", false, false, false},
        CasNom{"vemo-auto-2024-05-31.json.tmp", false, false, false}, CasNom{"", false, false, false},
        // Other readable backups.
        CasNom{"sauvegarde-vemo-dupont-sarl-2024-05-31.json", false, true, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31.json", false, true, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31 (2).json", false, true, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31 (12).json", false, true, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31 (123).json", false, true, false},
        CasNom{"sauvegarde-vemo-a-2024-05-31.json", false, true, false},
        CasNom{"sauvegarde-vemo-2023-2024-05-31.json", false, true, false},
        CasNom{"sauvegarde-vemo---2024-05-31.json", false, true, false},
        CasNom{"sauvegarde-vemo-2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo--2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31 (1234).json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31 ().json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31(2).json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31 (2) (3).json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31  (2).json", false, false, false},
        CasNom{"sauvegarde-vemo-Dupont-2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont_sarl-2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont sarl-2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo-dupontx2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo-société-2024-05-31.json", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31.json\n", false, false, false},
        CasNom{"sauvegarde-vemo-dupont-2024-05-31.JSON", false, false, false},
        CasNom{"sauvegarde-autre-dupont-2024-05-31.json", false, false, false},
        // Daily copies of the data store.
        CasNom{"donnees-2024-05-31.json", false, false, true}, CasNom{"donnees-2024-5-31.json", false, false, false},
        CasNom{"Donnees-2024-05-31.json", false, false, false},
        CasNom{"donnees-2024-05-31.json\n", false, false, false},
        CasNom{"donnees-2024-05-31.json.tmp", false, false, false}, CasNom{"donnees.json", false, false, false}));

// ---------------------------------------------------------------------------------------
// Listing.

using Liste = std::vector<std::pair<std::string, std::string>>;  // (origine, nom)

// Turns the listing into sorted (origin, name) pairs, so comparisons ignore order within an
// origin.
Liste triee(std::vector<EntreeSecours> const& entrees)
{
    Liste l;
    for (auto const& e : entrees) l.emplace_back(e.origine, e.nom);
    std::sort(l.begin(), l.end());
    return l;
}

// Rank of an origin in the listing: chosen folder first, then daily copies, then the internal
// folder; any other origin ranks last.
int rang(std::string const& origine)
{
    if (origine == "dossier") return 0;
    if (origine == "copies") return 1;
    if (origine == "interne") return 2;
    return 3;
}

// Each of the three folders holds the same mix of names, so the listing shows which name test each
// folder applies.
class ListeSecours : public SecoursTest {
protected:
    // Every folder holds names of every kind; each test decides which folder is chosen.
    void SetUp() override
    {
        // The sandbox and Secours must exist before files are placed.
        SecoursTest::SetUp();
        // One own automatic copy, one before-update copy, one other backup, one daily copy, one
        // unrelated file and one temporary file.
        for (auto const* nom : {"vemo-auto-2024-05-31.json", "vemo-avant-maj-2024-05-31-142501.json",
                                "sauvegarde-vemo-dupont-2024-05-31 (2).json", "donnees-2024-05-30.json", "notes.json",
                                ".vemo-auto-2024-05-31.json.tmp-1-0123456789abcdef"}) {
            // The same name is written in all three folders with the same content, so only the
            // folder's name test decides what is listed.
            poser(cle() / nom, "c");
            poser(copies() / nom, "c");
            poser(interne() / nom, "c");
        }
        // Entries are not checked for being files.
        fs::create_directories(cle() / "vemo-auto-2024-01-01.json");
    }

    // The copies folder keeps only the daily-copy name.
    Liste const deLaCopie{{"copies", "donnees-2024-05-30.json"}};
    // The internal folder keeps only our own names, not other backups or daily copies.
    Liste const deLInterne{{"interne", "vemo-auto-2024-05-31.json"},
                           {"interne", "vemo-avant-maj-2024-05-31-142501.json"}};
};

// With a ready chosen folder, it lists our names and other readable backups, and also a folder
// bearing such a name, since entries are not checked for being files.
TEST_F(ListeSecours, listsEachFolderWithItsOwnTestInTheOrderChosenCopiesInternal)
{
    secours().retenir(cle());
    auto const liste = secours().lister();
    // Only the grouping by origin is checked; order within an origin is left to triee.
    EXPECT_TRUE(std::is_sorted(liste.begin(), liste.end(),
                               [](auto const& a, auto const& b) { return rang(a.origine) < rang(b.origine); }));
    Liste attendu{{"dossier", "vemo-auto-2024-05-31.json"},
                  {"dossier", "vemo-avant-maj-2024-05-31-142501.json"},
                  {"dossier", "sauvegarde-vemo-dupont-2024-05-31 (2).json"},
                  {"dossier", "vemo-auto-2024-01-01.json"}};
    // The copies and internal entries are the same whatever folder is chosen.
    attendu.insert(attendu.end(), deLaCopie.begin(), deLaCopie.end());
    attendu.insert(attendu.end(), deLInterne.begin(), deLInterne.end());
    // Sorted like triee's output so the two lists compare as sets.
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(triee(liste), attendu);
}

// The chosen folder adds nothing when there is none, when it is absent, or when it is a regular
// file.
TEST_F(ListeSecours, withNoUsableChosenFolderListsOnlyCopiesAndInternal)
{
    auto attendu = deLaCopie;
    attendu.insert(attendu.end(), deLInterne.begin(), deLInterne.end());
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(triee(secours().lister()), attendu) << "aucun dossier choisi";
    secours().retenir(racine() / "Volumes" / "Cle");
    EXPECT_EQ(triee(secours().lister()), attendu) << "disque non branché";
    // A regular file inside an otherwise ready folder is chosen here, so the folder's other
    // contents must not be listed.
    secours().retenir(cle() / "notes.json");
    EXPECT_EQ(triee(secours().lister()), attendu) << "un fichier ordinaire";
}

// Listing with no choice, no copies folder and no internal folder gives an empty list rather than
// a failure.
TEST_F(SecoursTest, listingOfMissingFoldersIsEmpty)
{
    fs::remove_all(copies());
    EXPECT_TRUE(secours().lister().empty());
}

// ---------------------------------------------------------------------------------------
// Writing, reading, deleting.

std::vector<std::string> const NOMS_PAS_A_NOUS = {"sauvegarde-vemo-dupont-2024-05-31.json",
                                                  "donnees-2024-05-31.json",
                                                  "../vemo-auto-2024-05-31.json",
                                                  "",
                                                  "vemo-auto-2024-05-31.json\n",
                                                  "notes.json"};

// The name test comes before the folder check: without a choice the refusal is still "Nom refusé",
// not the unavailable-folder one.
TEST_F(SecoursTest, writingRefusesNamesThatAreNotOursBeforeLookingAtTheFolder)
{
    for (auto const& nom : NOMS_PAS_A_NOUS) {
        EXPECT_EQ(echec([&] { secours().ecrire(nom, "x"); }), "Refus: Nom refusé") << "sans dossier : " << nom;
    }
    // With a ready folder the same names are still refused.
    auto const dossier = choisirPret();
    for (auto const& nom : NOMS_PAS_A_NOUS) {
        EXPECT_EQ(echec([&] { secours().ecrire(nom, "x"); }), "Refus: Nom refusé") << nom;
    }
    // No refused name left any file in the chosen folder.
    EXPECT_TRUE(listing(dossier).empty());
    // The "../" name did not reach the chosen folder's parent.
    EXPECT_FALSE(fs::exists(racine() / "cle" / "vemo-auto-2024-05-31.json"));
}

// Each way the chosen folder can be unusable.
struct Indisponible {
    // Used as the test name.
    char const* quoi;
    // Leaves Secours with no usable chosen folder in its own way.
    std::function<void(Secours&, fs::path const& cle)> preparer;
};

void PrintTo(Indisponible const& cas, std::ostream* flux)
{
    *flux << cas.quoi;
}

// Runs each way of being unavailable through the same write and delete checks.
class SecoursIndisponible : public SecoursTest, public ::testing::WithParamInterface<Indisponible> {};

TEST_P(SecoursIndisponible, writingAndDeletingNeedAReadyFolder)
{
    // Valid own names are used below, so only the folder's state can cause the refusal.
    GetParam().preparer(secours(), cle());
    EXPECT_EQ(echec([&] { secours().ecrire("vemo-auto-2024-05-31.json", "x"); }),
              "Refus: Dossier de sauvegarde indisponible");
    EXPECT_EQ(echec([&] { secours().supprimer("vemo-auto-2024-05-30.json"); }),
              "Refus: Dossier de sauvegarde indisponible");
    // Writing and deleting never fall back to the internal folder.
    EXPECT_FALSE(fs::exists(interne()));
}

// "perdu" remembers cle(), which the fixture never creates; "fichierOrdinaire" puts a regular file
// at that path first.
INSTANTIATE_TEST_SUITE_P(Etats, SecoursIndisponible,
                         ::testing::Values(Indisponible{"nonChoisi", [](Secours&, fs::path const&) {}},
                                           Indisponible{"perdu",
                                                        [](Secours& s, fs::path const& cle) { s.retenir(cle); }},
                                           Indisponible{"fichierOrdinaire",
                                                        [](Secours& s, fs::path const& cle) {
                                                            poser(cle, "pas un dossier");
                                                            s.retenir(cle);
                                                        }}),
                         [](auto const& cas) { return std::string(cas.param.quoi); });

// A second write with the same name replaces the first text, even when the new one is longer.
TEST_F(SecoursTest, writingPutsTheTextInTheChosenFolderAndReplacesASameNamedFile)
{
    auto const dossier = choisirPret();
    secours().ecrire("vemo-auto-2024-05-31.json", "première");
    secours().ecrire("vemo-auto-2024-05-31.json", "seconde, plus longue");
    // An empty text is accepted and makes an empty file.
    secours().ecrire("vemo-avant-restauration-2024-05-31-142501.json", "");
    EXPECT_EQ(contenu(dossier / "vemo-auto-2024-05-31.json"), "seconde, plus longue");
    // Only the two target names remain, with no temporary file beside them.
    EXPECT_EQ(listing(dossier), (std::vector<std::string>{"vemo-auto-2024-05-31.json",
                                                          "vemo-avant-restauration-2024-05-31-142501.json"}));
}

// A folder stands at the target name, so replacing it fails.
TEST_F(SecoursTest, writingFailureGivesTheSystemsReasonAndLeavesNoTemporaryFile)
{
    auto const dossier = choisirPret();
    // The directory makes the final step of the write fail with "c’est un dossier".
    fs::create_directories(dossier / "vemo-auto-2024-05-31.json");
    EXPECT_EQ(echec([&] { secours().ecrire("vemo-auto-2024-05-31.json", "x"); }),
              "ErreurSysteme: Impossible d’enregistrer « vemo-auto-2024-05-31.json » : c’est un dossier.");
    // After the failure the folder holds only the blocking directory, with no temporary file.
    EXPECT_EQ(listing(dossier), std::vector<std::string>{"vemo-auto-2024-05-31.json"});
}

// Each file's content names its folder and kind, so the text read shows which folder answered.
class LectureSecours : public SecoursTest {
protected:
    void SetUp() override
    {
        SecoursTest::SetUp();
        // The chosen-folder path is filled but not remembered; each test decides whether to choose
        // it.
        poser(cle() / "vemo-auto-2024-05-31.json", "dossier-auto");
        poser(cle() / "sauvegarde-vemo-dupont-2024-05-31.json", "dossier-dupont");
        poser(cle() / "donnees-2024-05-30.json", "dossier-donnees");
        poser(copies() / "donnees-2024-05-30.json", "copies-donnees");
        poser(copies() / "vemo-auto-2024-05-31.json", "copies-auto");
        poser(interne() / "vemo-avant-maj-2024-05-31-142501.json", "interne-maj");
        poser(interne() / "sauvegarde-vemo-dupont-2024-05-31.json", "interne-dupont");
    }
};

// One read request: origin, name, and the expected text or failure.
struct CasLecture {
    std::string_view origine;
    std::string_view nom;
    std::string_view attendu;  // the text read, or the failure
};

// Each origin routes to one folder and applies that folder's name test.
TEST_F(LectureSecours, readsFromTheFolderOfItsOriginWithThatFoldersTest)
{
    secours().retenir(cle());
    // Empty and unknown origins read from the chosen folder; the origin is case-sensitive, so
    // "Copies" also goes there and its daily-copy name fails lisible; a missing file gives the
    // system's reason.
    CasLecture const cas[] = {
        {"copies", "donnees-2024-05-30.json", "copies-donnees"},
        {"copies", "vemo-auto-2024-05-31.json", "Refus: Fichier refusé"},
        {"interne", "vemo-avant-maj-2024-05-31-142501.json", "interne-maj"},
        {"interne", "sauvegarde-vemo-dupont-2024-05-31.json", "Refus: Fichier refusé"},
        {"dossier", "vemo-auto-2024-05-31.json", "dossier-auto"},
        {"dossier", "sauvegarde-vemo-dupont-2024-05-31.json", "dossier-dupont"},
        {"dossier", "donnees-2024-05-30.json", "Refus: Fichier refusé"},
        {"", "sauvegarde-vemo-dupont-2024-05-31.json", "dossier-dupont"},
        {"ailleurs", "vemo-auto-2024-05-31.json", "dossier-auto"},
        {"Copies", "donnees-2024-05-30.json", "Refus: Fichier refusé"},
        {"copies", "../copies-automatiques/donnees-2024-05-30.json", "Refus: Fichier refusé"},
        {"dossier", "vemo-auto-2024-05-29.json",
         "ErreurSysteme: Impossible de lire « vemo-auto-2024-05-29.json » : le fichier ou le dossier n’existe pas."},
    };
    // lu is filled only when the read returns normally.
    for (auto const& [origine, nom, attendu] : cas) {
        std::string lu;
        auto const e = echec([&] { lu = secours().lire(nom, origine); });
        // Compares the text read on success, or the failure string otherwise, with the single
        // expected column.
        EXPECT_EQ(e == "aucune" ? lu : e, attendu) << "origine « " << origine << " », " << nom;
    }
}

// Reading the chosen folder needs a choice but not a ready folder.
TEST_F(LectureSecours, readingFromTheChosenFolderNeedsAChoiceButNotReadiness)
{
    // Before any choice, a chosen-folder read is refused as a file, not reported as an unavailable
    // folder.
    EXPECT_EQ(echec([&] { (void)secours().lire("vemo-auto-2024-05-31.json", "dossier"); }), "Refus: Fichier refusé");
    // Reading daily copies needs no choice at all.
    EXPECT_EQ(secours().lire("donnees-2024-05-30.json", "copies"), "copies-donnees");
    secours().retenir(racine() / "Volumes" / "Cle");
    // Once a missing folder is chosen the read is attempted, and the failure is the system's "does
    // not exist" reason.
    EXPECT_EQ(echec([&] { (void)secours().lire("vemo-auto-2024-05-31.json", ""); }),
              "ErreurSysteme: Impossible de lire « vemo-auto-2024-05-31.json » : le fichier ou le dossier n’existe "
              "pas.");
}

// Read text must be valid UTF-8 or the read fails with a system-style error.
TEST_F(LectureSecours, readingRefusesTextThatIsNotUtf8)
{
    secours().retenir(cle());
    // A lone lead byte at the end of the file is not valid UTF-8.
    poser(cle() / "vemo-auto-2024-05-29.json", "caf\xe9");
    EXPECT_EQ(echec([&] { (void)secours().lire("vemo-auto-2024-05-29.json", "dossier"); }),
              "ErreurSysteme: Impossible de lire « vemo-auto-2024-05-29.json » : le contenu n’est pas du texte UTF-8 "
              "valable.");
}

// Deleting needs both our own name and a chosen folder, and affects only that folder.
TEST_F(LectureSecours, deletingWorksOnlyOnOurNamesInTheChosenFolder)
{
    // Before any choice, the name test still refuses first.
    for (auto const& nom : NOMS_PAS_A_NOUS) {
        EXPECT_EQ(echec([&] { secours().supprimer(nom); }), "Refus: Nom refusé") << nom;
    }
    secours().retenir(cle());
    // A readable other backup is still not ours, so it cannot be deleted.
    EXPECT_EQ(echec([&] { secours().supprimer("sauvegarde-vemo-dupont-2024-05-31.json"); }), "Refus: Nom refusé");
    secours().supprimer("vemo-auto-2024-05-31.json");
    // Only the own automatic copy was removed; the other backup and the daily copy stay.
    EXPECT_EQ(listing(cle()),
              (std::vector<std::string>{"donnees-2024-05-30.json", "sauvegarde-vemo-dupont-2024-05-31.json"}));
    // A set-aside copy is never a target, even under the same name.
    EXPECT_EQ(echec([&] { secours().supprimer("vemo-avant-maj-2024-05-31-142501.json"); }),
              "ErreurSysteme: Impossible de supprimer « vemo-avant-maj-2024-05-31-142501.json » : le fichier ou le "
              "dossier n’existe pas.");
    // The internal copy and the daily-copies copy under the deleted name are untouched.
    EXPECT_EQ(contenu(interne() / "vemo-avant-maj-2024-05-31-142501.json"), "interne-maj");
    EXPECT_EQ(contenu(copies() / "vemo-auto-2024-05-31.json"), "copies-auto");
}

// ---------------------------------------------------------------------------------------
// Setting aside.

TEST_F(SecoursTest, settingAsideAcceptsOnlyCopiesMadeBeforeARestoreOrAnUpdate)
{
    // Only before-restore and before-update names with a time are accepted for setting aside.
    auto const dossier = choisirPret();
    for (auto const* nom : {"vemo-auto-2024-05-31.json", "sauvegarde-vemo-dupont-2024-05-31.json",
                            "donnees-2024-05-31.json", "vemo-avant-maj-2024-05-31.json", ""}) {
        // Even an own automatic name and a before-update name without a time are refused.
        EXPECT_EQ(echec([&] { (void)secours().mettreDeCote(nom, "x"); }), "Refus: Nom refusé") << nom;
    }
    // Nothing reached the chosen folder, and no internal folder was created.
    EXPECT_TRUE(listing(dossier).empty());
    EXPECT_FALSE(fs::exists(interne()));
}

struct CasPhrase {
    // Used as the test name.
    char const* quoi;
    // When set, a ready folder of that name is chosen first.
    std::optional<std::string> dossier;  // a ready chosen folder of that name, or none
    // The sentence mettreDeCote must return to say where the copy went.
    std::string phrase;
};

void PrintTo(CasPhrase const& cas, std::ostream* flux)
{
    *flux << cas.quoi;
}

class PhraseDeMiseDeCote : public SecoursTest, public ::testing::WithParamInterface<CasPhrase> {};

// With a ready folder, the copy goes there and the sentence names it; with none, it goes to the
// internal folder.
TEST_P(PhraseDeMiseDeCote, saysWhereTheCopyWent)
{
    auto const& cas = GetParam();
    // Without a folder nothing is chosen, so the copy must fall back.
    if (cas.dossier) choisirPret(*cas.dossier);
    auto const nom = "vemo-avant-restauration-2024-05-31-142501.json";
    EXPECT_EQ(secours().mettreDeCote(nom, "copie"), cas.phrase);
    // Where the copy must be found.
    auto const ou = cas.dossier ? cle(*cas.dossier) : interne();
    EXPECT_EQ(contenu(ou / nom), "copie");
    // The internal folder is created only when it is used.
    EXPECT_EQ(fs::exists(interne()), !cas.dossier);
}

INSTANTIATE_TEST_SUITE_P(Phrases, PhraseDeMiseDeCote,
                         ::testing::Values(CasPhrase{"dossierPret", "Sauvegardes", "dans « Sauvegardes »"},
                                           CasPhrase{"dossierAccentue", "Clé USB", "dans « Clé USB »"},
                                           CasPhrase{"aucunDossier", std::nullopt,
                                                     "dans les données d’Tessane de ce Mac"}),
                         [](auto const& cas) { return std::string(cas.param.quoi); });

// A chosen folder that is lost counts as none: the copy falls back to the internal folder.
TEST_F(SecoursTest, settingAsideFallsBackInsideWhenTheChosenFolderIsLost)
{
    secours().retenir(racine() / "Volumes" / "Cle");
    EXPECT_EQ(secours().mettreDeCote("vemo-avant-maj-2024-05-31-142501.json", "copie"),
              "dans les données d’Tessane de ce Mac");
    EXPECT_EQ(contenu(interne() / "vemo-avant-maj-2024-05-31-142501.json"), "copie");
}

// When the chosen folder is ready but the write there fails, the failure is reported and no
// internal copy is made.
TEST_F(SecoursTest, settingAsideReportsAWriteFailureInTheChosenFolderWithoutFallingBack)
{
    auto const dossier = choisirPret();
    // A directory at the target name makes the write in the chosen folder fail.
    fs::create_directories(dossier / "vemo-avant-maj-2024-05-31-142501.json");
    EXPECT_EQ(echec([&] { (void)secours().mettreDeCote("vemo-avant-maj-2024-05-31-142501.json", "x"); }),
              "ErreurSysteme: Impossible d’enregistrer « vemo-avant-maj-2024-05-31-142501.json » : c’est un dossier.");
    EXPECT_FALSE(fs::exists(interne()));
}

// A regular file where the internal folder should be makes its creation fail.
TEST_F(SecoursTest, settingAsideReportsThatTheInternalFolderCannotBeCreated)
{
    poser(interne(), "un fichier à sa place");
    // rfind with position 0 checks only the prefix, since the system's reason at the end is not
    // fixed.
    EXPECT_EQ(echec([&] {
                  (void)secours().mettreDeCote("vemo-avant-maj-2024-05-31-142501.json", "x");
              }).rfind("ErreurSysteme: Impossible de créer le dossier « mises-de-cote » : ", 0),
              0U);
}

// Trimming: what lies in the set-aside folder before, the copy set aside, what must be gone.
struct CasTri {
    // Used as the test name.
    char const* quoi;
    // Names placed in the internal folder before the copy is set aside.
    std::vector<std::string> avant;
    std::string nouvelle;
    // The names that must be gone afterwards; every other name must remain.
    std::vector<std::string> supprimees;
};

void PrintTo(CasTri const& cas, std::ostream* flux)
{
    *flux << cas.quoi;
}

// A before-update name for a date; the default time is midday as six digits.
std::string maj(std::string const& date, std::string const& heure = "120000")
{
    return "vemo-avant-maj-" + date + "-" + heure + ".json";
}

// A before-restore name built like maj.
std::string restauration(std::string const& date, std::string const& heure = "120000")
{
    return "vemo-avant-restauration-" + date + "-" + heure + ".json";
}

// One name per day from premier to dernier inclusive, all at midday; days below ten get a leading
// zero, so day 5 becomes "05".
std::vector<std::string> serie(std::string (*nom)(std::string const&, std::string const&), std::string const& mois,
                               int premier, int dernier)
{
    std::vector<std::string> noms;
    for (int jour = premier; jour <= dernier; ++jour) {
        noms.push_back(nom(mois + "-" + (jour < 10 ? "0" : "") + std::to_string(jour), "120000"));
    }
    return noms;
}

// Takes a by value so the appended copy can be returned without touching the caller's list.
std::vector<std::string> plus(std::vector<std::string> a, std::vector<std::string> const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> const AUTRES_NOMS = {"notes.txt", "sauvegarde-vemo-dupont-2024-01-01.json",
                                              "donnees-2024-01-01.json"};

// At most ten of our copies are kept: ten old plus one new makes eleven, so the oldest one goes;
// thirteen plus one makes fourteen, so four go. Age is by date then time whatever the kind, an
// automatic name with only a date counts as midnight, the new copy is kept even when oldest,
// rewriting an existing name adds nothing, and names not ours are neither counted nor removed.
CasTri const CAS_TRI[] = {
    {"moinsDeDix", serie(maj, "2024-05", 1, 8), maj("2024-05-20"), {}},
    {"dixDeMemeNatureEtUneNouvelle", serie(maj, "2024-05", 1, 10), maj("2024-05-11"), {maj("2024-05-01")}},
    {"natureIndifferenteRestaurationNouvelle",
     plus(serie(restauration, "2024-05", 1, 5), serie(maj, "2024-05", 6, 10)),
     restauration("2024-05-11"),
     {restauration("2024-05-01")}},
    {"natureIndifferenteMajNouvelle",
     plus(serie(restauration, "2024-05", 1, 5), serie(maj, "2024-05", 6, 10)),
     maj("2024-05-11"),
     {restauration("2024-05-01")}},
    {"lHeureDepartageLeMemeJour",
     plus({maj("2024-05-01", "235959"), restauration("2024-05-01", "000001")}, serie(maj, "2024-05", 2, 9)),
     maj("2024-05-20"),
     {restauration("2024-05-01", "000001")}},
    {"automatiqueCompteMinuit",
     plus({"vemo-auto-2024-05-03.json", maj("2024-05-03", "000001"), restauration("2024-05-02", "235959")},
          serie(maj, "2024-05", 10, 16)),
     maj("2024-05-20"),
     {restauration("2024-05-02", "235959")}},
    {"automatiquePasseAvantLaMemeDate",
     plus({"vemo-auto-2024-05-03.json", maj("2024-05-03", "000001")}, serie(maj, "2024-05", 10, 17)),
     maj("2024-05-20"),
     {"vemo-auto-2024-05-03.json"}},
    {"laNouvelleResteMemeLaPlusAncienne", serie(maj, "2024-06", 1, 10), maj("2020-01-01"), {maj("2024-06-01")}},
    {"dossierTropPlein", serie(restauration, "2024-05", 1, 13), restauration("2024-05-20"),
     serie(restauration, "2024-05", 1, 4)},
    {"memeNomRemis", serie(maj, "2024-05", 1, 10), maj("2024-05-01"), {}},
    {"autresNomsNonComptes", plus(serie(maj, "2024-05", 1, 9), AUTRES_NOMS), maj("2024-05-20"), {}},
    {"autresNomsJamaisSupprimes",
     plus(serie(maj, "2024-05", 1, 10), AUTRES_NOMS),
     maj("2024-05-20"),
     {maj("2024-05-01")}},
};

// Runs each CAS_TRI row through the retention test.
class TriDesMisesDeCote : public SecoursTest, public ::testing::WithParamInterface<CasTri> {};

TEST_P(TriDesMisesDeCote, keepsTheTenNewestOfOurCopiesAndAlwaysTheOneJustWritten)
{
    auto const& cas = GetParam();
    // The old copies go straight into the internal folder, which setting aside then trims.
    for (auto const& nom : cas.avant) poser(interne() / nom, "ancienne");
    // No folder is chosen, so the copy always lands in the internal folder.
    EXPECT_EQ(secours().mettreDeCote(cas.nouvelle, "nouvelle"), "dans les données d’Tessane de ce Mac");

    // Expected content: the earlier names plus the new one, minus those to be removed.
    auto attendu = plus(cas.avant, {cas.nouvelle});
    std::erase_if(attendu, [&](std::string const& nom) {
        return std::find(cas.supprimees.begin(), cas.supprimees.end(), nom) != cas.supprimees.end();
    });
    std::sort(attendu.begin(), attendu.end());
    // A rewritten existing name would appear twice, so duplicates are dropped after sorting.
    attendu.erase(std::unique(attendu.begin(), attendu.end()), attendu.end());
    auto const reste = listing(interne());
    EXPECT_EQ(reste, attendu);
    // However many names remain, at most ten are ours.
    EXPECT_LE(std::count_if(reste.begin(), reste.end(), [](std::string const& n) { return aNous(n); }), 10);
    // The new copy's text replaced any earlier file of the same name.
    EXPECT_EQ(contenu(interne() / cas.nouvelle), "nouvelle");
}

INSTANTIATE_TEST_SUITE_P(Retention, TriDesMisesDeCote, ::testing::ValuesIn(CAS_TRI),
                         [](auto const& cas) { return std::string(cas.param.quoi); });

// Trimming applies only to the internal folder and only when the copy goes there.
TEST_F(SecoursTest, nothingIsTrimmedWhenTheCopyGoesToTheChosenFolder)
{
    auto const dossier = choisirPret();
    // Twelve copies in each folder, more than the ten kept by retention.
    for (auto const& nom : serie(maj, "2024-05", 1, 12)) {
        poser(dossier / nom, "ancienne");
        poser(interne() / nom, "ancienne");
    }
    EXPECT_EQ(secours().mettreDeCote(maj("2024-05-20"), "nouvelle"), "dans « Sauvegardes »");
    // The chosen folder gains the new copy and loses none: twelve plus one.
    EXPECT_EQ(listing(dossier).size(), 13U);
    // The internal folder is left at twelve, since nothing was set aside there.
    EXPECT_EQ(listing(interne()).size(), 12U);
}

// The chosen folder may be a shared or synchronised folder, or a key used on other
// computers: a temporary file there is removed only when it is one of our own backup names
// and was left untouched for a day, whatever its process number says on this computer.
struct CasTemporaireEtranger {
    // Used as the test name.
    char const* quoi;
    // The name the temporary file would have become.
    char const* cible;  // the name the temporary file was to take
    // How long ago the temporary file was last modified.
    std::chrono::hours age;
    // Whether the write must remove it.
    bool supprime;
};

// The cut-off lies between 23 and 25 hours; names that are not ours stay at any age, including
// another readable backup.
CasTemporaireEtranger const CAS_TEMPORAIRES[] = {
    {"autreOrdinateurEnCours", "vemo-auto-2024-05-30.json", std::chrono::hours{0}, false},
    {"autreOrdinateurPresqueUnJour", "vemo-auto-2024-05-30.json", std::chrono::hours{23}, false},
    {"autreNomAncien", "notes.txt", std::chrono::hours{72}, false},
    {"autreSauvegardeAncienne", "sauvegarde-vemo-atelier-2024-05-01.json", std::chrono::hours{72}, false},
    {"leNotreAbandonne", "vemo-auto-2024-05-30.json", std::chrono::hours{25}, true},
    {"leNotreAvantRestaurationAbandonne", "vemo-avant-restauration-2024-05-01-101010.json", std::chrono::hours{72},
     true},
};

// Runs each CasTemporaireEtranger row through the same write.
class TemporaireEtranger : public SecoursTest, public ::testing::WithParamInterface<CasTemporaireEtranger> {};

TEST_P(TemporaireEtranger, survivesABackupUnlessItIsOurOwnAndStale)
{
    auto const& cas = GetParam();
    auto const dossier = choisirPret();
    // A process number that no process here has: what another computer's writer looks like.
    auto const nom = "." + std::string(cas.cible) + ".tmp-" + std::to_string(processusTermine()) + "-0123456789abcdef";
    poser(dossier / nom, "en cours ailleurs");
    // Backdates the file so its age is what the case says.
    fs::last_write_time(dossier / nom, fs::file_time_type::clock::now() - cas.age);
    // An ordinary write into the chosen folder triggers the cleanup of old temporary files.
    secours().ecrire("vemo-auto-2024-05-31.json", "{}");
    auto const reste = listing(dossier);
    // The temporary file is gone exactly when the case expects it removed.
    EXPECT_EQ(std::find(reste.begin(), reste.end(), nom) == reste.end(), cas.supprime) << nom;
    // The cleanup never stops the write itself from succeeding.
    EXPECT_EQ(contenu(dossier / "vemo-auto-2024-05-31.json"), "{}");
}

// Each case's quoi becomes its test name.
INSTANTIATE_TEST_SUITE_P(DossierPartage, TemporaireEtranger, ::testing::ValuesIn(CAS_TEMPORAIRES),
                         [](auto const& cas) { return std::string(cas.param.quoi); });

}  // namespace
}  // namespace tessane::test
