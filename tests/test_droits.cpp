// The books are the user's alone: the data folder and all it holds are closed to other
// accounts whatever the umask, while the folders the user browses and shares keep their
// usual rights.

#include "backup/secours.hpp"
#include "commun/fichiers.hpp"
#include "store/disque.hpp"
#include "tests/bac_a_sable.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;

// The umask most systems give, set for the test and put back after.
class Umask022 {
public:
    Umask022() : avant_(::umask(022)) {}
    Umask022(Umask022 const&) = delete;
    Umask022& operator=(Umask022 const&) = delete;
    ~Umask022() { ::umask(avant_); }

private:
    mode_t avant_;
};

mode_t droits(fs::path const& chemin)
{
    struct stat info {};
    EXPECT_EQ(::lstat(chemin.c_str(), &info), 0) << chemin;
    return info.st_mode & 07777;
}

struct Attendu {
    fs::path chemin;
    mode_t droits;
};

void verifier(std::vector<Attendu> const& attendus)
{
    for (auto const& a : attendus) EXPECT_EQ(droits(a.chemin), a.droits) << a.chemin << " en " << std::oct << droits(a.chemin);
}

class Droits : public BacASable {
protected:
    Umask022 umask_;
};

TEST_F(Droits, theDataFolderAndAllItHoldsAreClosedToOthersWhileSharedFoldersKeepTheirUsualRights)
{
    Disque disque{emplacements(), horloge};
    Secours secours{dossierDonnees(), disque.copies()};
    disque.enregistrer("premier");
    horloge.instant += std::chrono::hours{24};
    disque.enregistrer("second");  // the day's copy of the first
    disque.mettre("facture-1", "%PDF", "f.pdf", "application/pdf");
    EXPECT_EQ(secours.mettreDeCote("vemo-avant-restauration-2024-06-01-101010.json", "{}"),
              "dans les données d’Tessane de ce Mac");
    auto const cle = racine() / "cle";
    fs::create_directories(cle);
    secours.retenir(cle);
    secours.ecrire("vemo-auto-2024-06-01.json", "{}");
    auto const classee = disque.classer("Atelier", "2024-06", "f.pdf", "%PDF");

    auto const d = dossierDonnees();
    verifier({
        {d, 0700},
        {d / "donnees.json", 0600},
        {d / "copies-automatiques", 0700},
        {d / "copies-automatiques" / "donnees-2024-06-01.json", 0600},
        {d / "fichiers", 0700},
        {d / "fichiers" / "facture-1", 0600},
        {d / "fichiers" / "facture-1.json", 0600},
        {d / "mises-de-cote", 0700},
        {d / "mises-de-cote" / "vemo-avant-restauration-2024-06-01-101010.json", 0600},
        {d / "sauvegarde-auto.json", 0600},
        // A backup is read back on other computers, by other accounts.
        {cle / "vemo-auto-2024-06-01.json", 0644},
        // The filed invoices are documents the user browses and shares.
        {maison() / classee, 0644},
        {(maison() / classee).parent_path(), 0755},
    });
}

TEST_F(Droits, anOpenDataFolderIsClosedAtStartWithoutTouchingKeptApplications)
{
    auto const d = dossierDonnees();
    auto const application = d / "maj" / "anciennes" / "Tessane-1.0.0.app";
    poser(d / "donnees.json", "{}");
    poser(d / "fichiers" / "facture-1", "%PDF");
    poser(d / "copies-automatiques" / "donnees-2024-05-30.json", "{}");
    poser(d / "maj" / "avant-1.0.0-20240530-101010" / "donnees.json", "{}");
    poser(application / "tessane", "programme");
    fs::permissions(application / "tessane", fs::perms(0755));
    fs::permissions(d, fs::perms(0755));

    Disque const disque{emplacements(), horloge};
    verifier({
        {d, 0700},
        {d / "donnees.json", 0600},
        {d / "fichiers", 0700},
        {d / "fichiers" / "facture-1", 0600},
        {d / "copies-automatiques", 0700},
        {d / "copies-automatiques" / "donnees-2024-05-30.json", 0600},
        {d / "maj" / "avant-1.0.0-20240530-101010" / "donnees.json", 0600},
        // Its seal lists the modes of its files.
        {application, 0755},
        {application / "tessane", 0755},
    });
}

TEST_F(Droits, anotherAccountCannotReadTheBooks)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to read as another account";
    // Every folder above the data is open, as a home folder's parents are.
    fs::permissions(racine(), fs::perms(0755));
    Disque disque{emplacements(), horloge};
    disque.enregistrer("les comptes");
    auto const classee = maison() / disque.classer("Atelier", "2024-05", "f.pdf", "%PDF");

    EXPECT_EQ(enUtilisateurOrdinaire([&] { return fichiers::lire(dossierDonnees() / "donnees.json"); }),
              "Impossible de lire « donnees.json » : l’autorisation est refusée.");
    EXPECT_EQ(enUtilisateurOrdinaire([&] { return std::to_string(fichiers::noms(dossierDonnees()).size()); }), "0");
    // The same account reads the invoices filed in the visible folder.
    EXPECT_EQ(enUtilisateurOrdinaire([&] { return fichiers::lire(classee); }), "%PDF");
}

}  // namespace
}  // namespace tessane::test
