#include "common/erreurs.hpp"
#include "common/fichiers.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::contenu;
using test::listing;
using test::poser;

using Noms = std::vector<std::string>;

std::string phraseDEchec(std::function<void()> const& fonction)
{
    return test::messageDe<ErreurSysteme>(fonction);
}

int codeDEchec(std::function<void()> const& fonction)
{
    auto const erreur = test::erreurDe<ErreurSysteme>(fonction);
    return erreur ? erreur->code() : -1;
}

struct CasPhrase {
    Action action;
    fs::path chemin;
    int code;
    std::string_view phrase;
};

class PhraseDEchec : public ::testing::TestWithParam<CasPhrase> {};

TEST_P(PhraseDEchec, namesTheActionTheFileAndTheReasonInFrench)
{
    auto const& cas = GetParam();
    auto const echec = [&] { echecSysteme(cas.action, cas.chemin, cas.code); };
    EXPECT_EQ(phraseDEchec(echec), cas.phrase);
    EXPECT_EQ(codeDEchec(echec), cas.code);
}

INSTANTIATE_TEST_SUITE_P(
    Raisons, PhraseDEchec,
    ::testing::Values(
        CasPhrase{Action::enregistrer, "/d/Vemo/donnees.json", ENOSPC,
                  "Impossible d’enregistrer « donnees.json » : le disque est plein."},
        CasPhrase{Action::enregistrer, "donnees.json", EDQUOT,
                  "Impossible d’enregistrer « donnees.json » : le quota d’espace disque est atteint."},
        CasPhrase{Action::lire, "/d/secret.txt", EACCES,
                  "Impossible de lire « secret.txt » : l’autorisation est refusée."},
        CasPhrase{Action::lire, "/d/secret.txt", EPERM,
                  "Impossible de lire « secret.txt » : l’autorisation est refusée."},
        CasPhrase{Action::creerDossier, "/d/Factures reçues", EROFS,
                  "Impossible de créer le dossier « Factures reçues » : le disque est en lecture seule."},
        CasPhrase{Action::supprimer, "/d/x.pdf", ENOENT,
                  "Impossible de supprimer « x.pdf » : le fichier ou le dossier n’existe pas."},
        CasPhrase{Action::copier, "/d/x.pdf", EXDEV,
                  "Impossible de copier « x.pdf » : les deux emplacements sont sur des disques différents."},
        CasPhrase{
            Action::lister, "/media/cle", EIO,
            "Impossible de parcourir le dossier « cle » : le disque signale une erreur de lecture ou d’écriture."},
        CasPhrase{Action::ouvrir, "/media/cle/vemo.json", ENODEV,
                  "Impossible d’ouvrir « vemo.json » : le disque n’est pas connecté."},
        CasPhrase{Action::enregistrer, "/d/x", EINVAL,
                  "Impossible d’enregistrer « x » : le nom ou la demande n’est pas valable."},
        CasPhrase{Action::lire, "/d/x", 12345, "Impossible de lire « x » : le système a refusé l’opération."},
        CasPhrase{
            Action::lister, "/", EIO,
            "Impossible de parcourir le dossier « / » : le disque signale une erreur de lecture ou d’écriture."}));

TEST(EchecContenu, carriesItsOwnReasonAndNoErrnoValue)
{
    auto const echec = [] {
        echecContenu(Action::lire, "/d/donnees.json", "le contenu n’est pas du texte UTF-8 valable");
    };
    EXPECT_EQ(phraseDEchec(echec),
              "Impossible de lire « donnees.json » : le contenu n’est pas du texte UTF-8 valable.");
    EXPECT_EQ(codeDEchec(echec), 0);
}

class Fichiers : public test::BacASable {
protected:
    [[nodiscard]] fs::path dossier() const { return racine() / "d"; }
    void SetUp() override
    {
        BacASable::SetUp();
        fs::create_directory(dossier());
    }
};

// ---- Reading

TEST_F(Fichiers, readsNothingWhenNoEntryIsThere)
{
    fs::create_symlink(dossier() / "nulle-part", dossier() / "lien-casse");
    poser(dossier() / "fichier", "x");
    for (auto const& chemin : {dossier() / "absent", dossier() / "lien-casse", dossier() / "fichier" / "dessous",
                               racine() / "absent" / "absent"}) {
        EXPECT_EQ(fichiers::lireSiPresent(chemin), std::nullopt) << chemin;
        EXPECT_EQ(fichiers::lireTexteSiPresent(chemin), std::nullopt) << chemin;
    }
}

TEST_F(Fichiers, readsEveryByteOfSmallLargeAndEmptyFiles)
{
    std::string grand;
    for (std::size_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) grand.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
    for (auto const& octets : {""s, "x"s, "\0\xff\r\n"s, grand}) {
        poser(dossier() / "f", octets);
        EXPECT_EQ(fichiers::lire(dossier() / "f"), octets);
        EXPECT_EQ(fichiers::lireSiPresent(dossier() / "f"), octets);
    }
}

TEST_F(Fichiers, readsAFileWhoseSizeTheSystemDoesNotTellToTheEnd)
{
    // Files under /proc report a size of zero.
    auto const texte = fichiers::lire("/proc/self/status");
    EXPECT_NE(texte.find("Name:"), std::string::npos);
    EXPECT_NE(texte.find("VmRSS:"), std::string::npos);
}

TEST_F(Fichiers, reportsReadFailuresInFrench)
{
    fs::create_directory(dossier() / "un-dossier");
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lire(dossier() / "absent.txt"); }),
              "Impossible de lire « absent.txt » : le fichier ou le dossier n’existe pas.");
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lireSiPresent(dossier() / "un-dossier"); }),
              "Impossible de lire « un-dossier » : c’est un dossier.");
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lireSiPresent(dossier() / "a\0b"s); }),
              "Impossible de lire « a\uFFFDb » : le nom ou la demande n’est pas valable.");
}

TEST_F(Fichiers, refusesToReadTextThatIsNotUtf8)
{
    poser(dossier() / "donnees.json", "{\"nom\":\"caf\xe9\"}");
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lireTexte(dossier() / "donnees.json"); }),
              "Impossible de lire « donnees.json » : le contenu n’est pas du texte UTF-8 valable.");
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lireTexteSiPresent(dossier() / "donnees.json"); }),
              "Impossible de lire « donnees.json » : le contenu n’est pas du texte UTF-8 valable.");
    poser(dossier() / "donnees.json", "{\"nom\":\"café\"}");
    EXPECT_EQ(fichiers::lireTexte(dossier() / "donnees.json"), "{\"nom\":\"café\"}");
}

// Large texts are read and checked in pieces of 1 MiB by two threads: a character across a
// seam must pass, and a fault anywhere, at a seam above all, must still be found.
TEST_F(Fichiers, checksTheUtf8OfLargeTextsAcrossTheSeamsOfThePiecesTheyAreReadIn)
{
    constexpr std::size_t piece = std::size_t{1} << 20;
    constexpr std::size_t taille = 6 * piece + 2;  // the last piece two bytes long
    constexpr std::size_t couture = 3 * piece;
    std::string const fond(taille, 'a');
    struct Cas {
        std::string quoi;
        std::size_t position;
        std::string octets;
        bool valable;
    };
    Cas const cas[] = {
        {"2 bytes, first before the seam", couture - 1, "\xc3\xa9", true},
        {"2 bytes, first at the seam", couture, "\xc3\xa9", true},
        {"3 bytes, 2 before the seam", couture - 2, "\xe2\x82\xac", true},
        {"3 bytes, 1 before the seam", couture - 1, "\xe2\x82\xac", true},
        {"4 bytes, 3 before the seam", couture - 3, "\xf0\x9f\x92\xb6", true},
        {"4 bytes, 2 before the seam", couture - 2, "\xf0\x9f\x92\xb6", true},
        {"4 bytes, 1 before the seam", couture - 1, "\xf0\x9f\x92\xb6", true},
        {"4 bytes at the seam", couture, "\xf0\x9f\x92\xb6", true},
        {"4 bytes across the last seam, to the very end", taille - 4, "\xf0\x9f\x92\xb6", true},
        {"stray byte at the seam", couture, "\x80", false},
        {"stray byte just before the seam", couture - 1, "\x80", false},
        {"cut short just before the seam", couture - 1, "\xc3", false},
        {"4 bytes cut at the seam", couture - 1, "\xf0\x9f\x92", false},
        {"one continuation too many after the seam", couture - 1, "\xc3\xa9\xa9", false},
        {"four continuations from the seam", couture, "\x80\x80\x80\x80", false},
        {"surrogate across the seam", couture - 1, "\xed\xa0\x80", false},
        {"overlong across the seam", couture - 1, "\xc0\x80", false},
        {"stray byte at the start", 0, "\xa9", false},
        {"stray byte inside the first piece", piece / 2, "\xff", false},
        {"stray byte inside a later piece", 4 * piece + 12345, "\xff", false},
        {"stray byte opening the last piece", taille - 2, "\x80", false},
        {"stray byte at the very end", taille - 1, "\xe9", false},
        {"cut sequence at the very end", taille - 2, "a\xe2", false},
    };
    for (auto const& [quoi, position, octets, valable] : cas) {
        auto texte = fond;
        texte.replace(position, octets.size(), octets);
        poser(dossier() / "donnees.json", texte);
        if (valable) {
            EXPECT_EQ(fichiers::lireTexte(dossier() / "donnees.json"), texte) << quoi;
        } else {
            EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lireTexteSiPresent(dossier() / "donnees.json"); }),
                      "Impossible de lire « donnees.json » : le contenu n’est pas du texte UTF-8 valable.")
                << quoi;
        }
    }
}

TEST_F(Fichiers, tellsAnOrdinaryUserThatReadingIsNotAllowed)
{
    TESSANE_EXIGER_ROOT("lire en tant que nobody");
    fs::permissions(racine(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dossier(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    poser(dossier() / "secret.txt", "x");
    fs::permissions(dossier() / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::enUtilisateurOrdinaire([&] { return fichiers::lire(dossier() / "secret.txt"); }),
              "Impossible de lire « secret.txt » : l’autorisation est refusée.");
}

// ---- Atomic writes

TEST_F(Fichiers, writesThenReplacesAFileLeavingNothingElseBeside)
{
    auto const cible = dossier() / "donnees.json";
    fichiers::ecrireAtomique(cible, "premier");
    EXPECT_EQ(contenu(cible), "premier");
    fichiers::ecrireAtomique(cible, "second, plus long que le premier");
    EXPECT_EQ(contenu(cible), "second, plus long que le premier");
    fichiers::ecrireAtomique(cible, "");
    EXPECT_EQ(contenu(cible), "");
    EXPECT_EQ(listing(dossier()), Noms{"donnees.json"});
}

TEST_F(Fichiers, writesThroughATemporaryFileBesideTheTargetThenRenamesIt)
{
    int const veille = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(veille, 0);
    ASSERT_GE(::inotify_add_watch(veille, dossier().c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO), 0);
    fichiers::ecrireAtomique(dossier() / "donnees.json", "texte");

    alignas(inotify_event) char tampon[4096];
    auto const lu = ::read(veille, tampon, sizeof tampon);
    ::close(veille);
    ASSERT_GT(lu, 0);
    std::vector<std::pair<std::uint32_t, std::string>> evenements;
    for (char const* p = tampon; p < tampon + lu;) {
        auto const* e = reinterpret_cast<inotify_event const*>(p);
        evenements.emplace_back(e->mask & (IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO), e->len > 0 ? e->name : "");
        p += sizeof(inotify_event) + e->len;
    }
    ASSERT_EQ(evenements.size(), 3U);
    auto const& temporaire = evenements[0].second;
    EXPECT_EQ(evenements[0].first, std::uint32_t{IN_CREATE});
    auto const prefixe = ".donnees.json.tmp-" + std::to_string(::getpid()) + "-";
    ASSERT_TRUE(temporaire.starts_with(prefixe)) << temporaire;
    auto const suffixe = temporaire.substr(prefixe.size());
    EXPECT_EQ(suffixe.size(), 16U) << temporaire;
    EXPECT_EQ(suffixe.find_first_not_of("0123456789abcdef"), std::string::npos) << temporaire;
    EXPECT_TRUE(fichiers::estTemporaire(temporaire)) << temporaire;
    EXPECT_EQ(evenements[1], std::make_pair(std::uint32_t{IN_MOVED_FROM}, temporaire));
    EXPECT_EQ(evenements[2], std::make_pair(std::uint32_t{IN_MOVED_TO}, "donnees.json"s));
}

TEST_F(Fichiers, writesATargetWhoseNameIsAsLongAsTheSystemAllows)
{
    auto const cible = dossier() / (std::string(250, 'n') + ".json");
    fichiers::ecrireAtomique(cible, "long");
    EXPECT_EQ(contenu(cible), "long");
    EXPECT_EQ(listing(dossier()).size(), 1U);
}

TEST_F(Fichiers, refusesToReplaceAnExistingEntryWhenAskedTo)
{
    auto const cible = dossier() / "facture.pdf";
    fichiers::ecrireAtomique(cible, "nouveau", fichiers::Remplacement::refuser);
    EXPECT_EQ(contenu(cible), "nouveau");
    auto const remplacer = [&] { fichiers::ecrireAtomique(cible, "autre", fichiers::Remplacement::refuser); };
    EXPECT_EQ(phraseDEchec(remplacer), "Impossible d’enregistrer « facture.pdf » : un élément de ce nom existe déjà.");
    EXPECT_EQ(codeDEchec(remplacer), EEXIST);
    EXPECT_EQ(contenu(cible), "nouveau");
    fs::create_symlink(dossier() / "nulle-part", dossier() / "lien");
    EXPECT_THROW(fichiers::ecrireAtomique(dossier() / "lien", "x", fichiers::Remplacement::refuser), ErreurSysteme);
    EXPECT_FALSE(fs::exists(dossier() / "nulle-part"));
    EXPECT_EQ(listing(dossier()), (Noms{"facture.pdf", "lien"}));
}

TEST_F(Fichiers, reportsAMissingFolderAndLeavesNothing)
{
    EXPECT_EQ(phraseDEchec([&] { fichiers::ecrireAtomique(dossier() / "absent" / "donnees.json", "x"); }),
              "Impossible d’enregistrer « donnees.json » : le fichier ou le dossier n’existe pas.");
    EXPECT_TRUE(listing(dossier()).empty());
}

TEST_F(Fichiers, refusesAPathHoldingNulBeforeTouchingTheDisk)
{
    // The NUL shows as a replacement character, so that the sentence is not cut at it.
    auto const ecrire = [&] { fichiers::ecrireAtomique(dossier() / "donnees\0.json"s, "x"); };
    EXPECT_EQ(phraseDEchec(ecrire),
              "Impossible d’enregistrer « donnees\uFFFD.json » : le nom ou la demande n’est pas valable.");
    EXPECT_EQ(codeDEchec(ecrire), EINVAL);
    EXPECT_THROW(fichiers::creerDossiers(dossier() / "a\0b"s), ErreurSysteme);
    EXPECT_THROW(fichiers::supprimer(dossier() / "a\0b"s), ErreurSysteme);
    EXPECT_FALSE(fichiers::existe(dossier() / "a\0b"s));
    EXPECT_TRUE(listing(dossier()).empty());
}

TEST_F(Fichiers, leavesTheFormerContentAndNoTemporaryFileWhenAWriteFailsMidway)
{
    auto const cible = dossier() / "donnees.json";
    fichiers::ecrireAtomique(cible, "ancien");
    {
        test::LimiteTailleFichiers const limite{1024};
        auto const ecrire = [&] { fichiers::ecrireAtomique(cible, std::string(4096, 'x')); };
        EXPECT_EQ(phraseDEchec(ecrire),
                  "Impossible d’enregistrer « donnees.json » : le fichier dépasse la taille permise.");
        EXPECT_EQ(codeDEchec(ecrire), EFBIG);
        EXPECT_THROW(
            fichiers::ecrireAtomique(dossier() / "neuf.json", std::string(4096, 'x'), fichiers::Remplacement::refuser),
            ErreurSysteme);
    }
    EXPECT_EQ(contenu(cible), "ancien");
    EXPECT_EQ(listing(dossier()), Noms{"donnees.json"});
}

TEST_F(Fichiers, leavesNoTemporaryFileWhenTheRenameFails)
{
    fs::create_directories(dossier() / "donnees.json" / "dedans");
    EXPECT_EQ(phraseDEchec([&] { fichiers::ecrireAtomique(dossier() / "donnees.json", "x"); }),
              "Impossible d’enregistrer « donnees.json » : c’est un dossier.");
    EXPECT_EQ(listing(dossier()), Noms{"donnees.json"});
}

TEST_F(Fichiers, tellsAnOrdinaryUserThatTheFolderIsReadOnly)
{
    TESSANE_EXIGER_ROOT("écrire en tant que nobody");
    fs::permissions(racine(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(dossier(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    auto const phrase = test::enUtilisateurOrdinaire([&] {
        fichiers::ecrireAtomique(dossier() / "donnees.json", "x");
        return "(aucune erreur)"s;
    });
    EXPECT_EQ(phrase, "Impossible d’enregistrer « donnees.json » : l’autorisation est refusée.");
    EXPECT_TRUE(listing(dossier()).empty());
}

// ---- Folders and entries

TEST_F(Fichiers, tellsWhatLiesAtAPathFollowingLinks)
{
    poser(dossier() / "fichier", "x");
    fs::create_directory(dossier() / "sous-dossier");
    fs::create_directory_symlink(dossier() / "sous-dossier", dossier() / "lien-dossier");
    fs::create_symlink(dossier() / "fichier", dossier() / "lien-fichier");
    fs::create_symlink(dossier() / "nulle-part", dossier() / "lien-casse");
    struct Cas {
        fs::path chemin;
        bool existe;
        bool dossier;
    };
    for (auto const& [chemin, existe, estDossier] :
         {Cas{dossier() / "fichier", true, false}, Cas{dossier() / "sous-dossier", true, true},
          Cas{dossier() / "lien-dossier", true, true}, Cas{dossier() / "lien-fichier", true, false},
          Cas{dossier() / "lien-casse", false, false}, Cas{dossier() / "absent", false, false},
          Cas{dossier() / "fichier" / "dessous", false, false}}) {
        auto const n = fichiers::nature(chemin);
        EXPECT_EQ(n.existe, existe) << chemin;
        EXPECT_EQ(n.dossier, estDossier) << chemin;
        EXPECT_EQ(fichiers::existe(chemin), existe) << chemin;
    }
}

TEST_F(Fichiers, createsFoldersWithTheirParentsAndAcceptsExistingOnes)
{
    auto const profond = dossier() / "Dupont" / "Factures reçues" / "2024-05";
    fichiers::creerDossiers(profond);
    EXPECT_TRUE(fs::is_directory(profond));
    fichiers::creerDossiers(profond);
    fichiers::creerDossiers(dossier());
    fs::create_directory(dossier() / "cible");
    fs::create_directory_symlink(dossier() / "cible", dossier() / "lien");
    fichiers::creerDossiers(dossier() / "lien");
    EXPECT_TRUE(fs::is_directory(profond));
}

TEST_F(Fichiers, reportsAFileStandingWhereAFolderIsWanted)
{
    poser(dossier() / "Tessane", "un fichier");
    EXPECT_EQ(phraseDEchec([&] { fichiers::creerDossiers(dossier() / "Tessane"); }),
              "Impossible de créer le dossier « Tessane » : un élément du chemin n’est pas un dossier.");
    EXPECT_EQ(phraseDEchec([&] { fichiers::creerDossiers(dossier() / "Tessane" / "Dupont" / "2024-05"); }),
              "Impossible de créer le dossier « 2024-05 » : un élément du chemin n’est pas un dossier.");
    EXPECT_EQ(contenu(dossier() / "Tessane"), "un fichier");
}

TEST_F(Fichiers, listsEveryNameButTheDotEntriesAndNothingForAMissingFolder)
{
    poser(dossier() / "a.json", "");
    poser(dossier() / ".cache", "");
    poser(dossier() / "donnees-2024-05-01.json\n", "");
    fs::create_directory(dossier() / "sous-dossier");
    auto noms = fichiers::noms(dossier());
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, (Noms{".cache", "a.json", "donnees-2024-05-01.json\n", "sous-dossier"}));
    EXPECT_TRUE(fichiers::noms(dossier() / "absent").empty());
    EXPECT_TRUE(fichiers::noms(dossier() / "a.json").empty());
}

TEST_F(Fichiers, deletesFilesAndSaysWhenThereWasNone)
{
    poser(dossier() / "a", "");
    poser(dossier() / "b", "");
    fichiers::supprimer(dossier() / "a");
    EXPECT_TRUE(fichiers::supprimerSansErreur(dossier() / "b"));
    EXPECT_TRUE(listing(dossier()).empty());
    EXPECT_EQ(phraseDEchec([&] { fichiers::supprimer(dossier() / "a"); }),
              "Impossible de supprimer « a » : le fichier ou le dossier n’existe pas.");
    EXPECT_FALSE(fichiers::supprimerSansErreur(dossier() / "a"));
}

// ---- Leftovers of interrupted writes

struct CasTemporaire {
    std::string_view nom;
    bool temporaire;
};

class NomTemporaire : public ::testing::TestWithParam<CasTemporaire> {};

TEST_P(NomTemporaire, isRecognisedOnlyInTheExactFormOfOurWrites)
{
    EXPECT_EQ(fichiers::estTemporaire(GetParam().nom), GetParam().temporaire) << GetParam().nom;
}

INSTANTIATE_TEST_SUITE_P(Noms, NomTemporaire,
                         ::testing::Values(CasTemporaire{".donnees.json.tmp-1234-0123456789abcdef", true},
                                           CasTemporaire{".facture (2).pdf.tmp-7-ffffffffffffffff", true},
                                           CasTemporaire{"donnees.json.tmp-1234-0123456789abcdef", false},
                                           CasTemporaire{".donnees.json.tmp--0123456789abcdef", false},
                                           CasTemporaire{".donnees.json.tmp-12a4-0123456789abcdef", false},
                                           CasTemporaire{".donnees.json.tmp-1234-0123456789ABCDEF", false},
                                           CasTemporaire{".donnees.json.tmp-1234-0123456789abcde", false},
                                           CasTemporaire{".donnees.json.tmp-1234-0123456789abcdef0", false},
                                           CasTemporaire{".donnees.json.tmp-1234-0123456789abcdeg", false},
                                           CasTemporaire{".donnees.json.tmp-1234", false},
                                           CasTemporaire{".tmp-1234-0123456789abcdef", false},
                                           CasTemporaire{".donnees.json", false}, CasTemporaire{".", false},
                                           CasTemporaire{"", false}));

TEST_F(Fichiers, sweepsTheTemporaryFilesOfEndedProcessesOnly)
{
    auto const mort = std::to_string(test::processusTermine());
    auto const vivant = std::to_string(::getpid());
    Noms const gardes{".donnees.json.tmp-" + vivant + "-0123456789abcdef",  // a write of ours, under way
                      ".donnees.json.tmp-1-0123456789abcdef",               // init never ends
                      "donnees.json.tmp-" + mort + "-0123456789abcdef",     // not ours: no leading dot
                      ".donnees.json.tmp-" + mort + "-0123456789ABCDEF",    // not ours: upper-case hex
                      "donnees.json"};
    for (auto const& nom : gardes) poser(dossier() / nom, "x");
    poser(dossier() / (".donnees.json.tmp-" + mort + "-0123456789abcdef"), "interrompu");
    poser(dossier() / (".facture.pdf.tmp-" + mort + "-fedcba9876543210"), "interrompu");
    fichiers::nettoyerTemporaires(dossier());
    auto attendus = gardes;
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(listing(dossier()), attendus);
    fichiers::nettoyerTemporaires(dossier() / "absent");
}

// A read takes what the file announced and no more; a size over the caller's cap is refused
// before anything is read; a file that announces no size (those of /proc) is read up to a cap.
TEST_F(Fichiers, readsAreBoundedByTheAnnouncedSizeAndTheCallersCap)
{
    poser(dossier() / "reglage.json", std::string(100, 'x'));
    EXPECT_EQ(fichiers::lire(dossier() / "reglage.json", 100).size(), 100U);
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lire(dossier() / "reglage.json", 99); }),
              "Impossible de lire « reglage.json » : le fichier dépasse la taille permise.");
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lireTexteSiPresent(dossier() / "reglage.json", 10); }),
              "Impossible de lire « reglage.json » : le fichier dépasse la taille permise.");
    auto const etat = fichiers::lire("/proc/self/status");
    EXPECT_TRUE(etat.starts_with("Name:")) << etat;
    EXPECT_EQ(phraseDEchec([&] { (void)fichiers::lire("/proc/self/status", 16); }),
              "Impossible de lire « status » : le fichier dépasse la taille permise.");
}

}  // namespace
}  // namespace tessane
