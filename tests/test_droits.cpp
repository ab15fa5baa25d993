// The books are the user's alone: the data folder and all it holds are closed to other
// accounts whatever the umask, while the folders the user browses and shares keep their
// usual rights.

#include "backup/secours.hpp"
#include "common/fichiers.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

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
    for (auto const& a : attendus)
        EXPECT_EQ(droits(a.chemin), a.droits) << a.chemin << " en " << std::oct << droits(a.chemin);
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

TEST_F(Droits, booksMadeByTheDriverAsAnOrdinaryUserAreClosedToAnotherAccount)
{
    TESSANE_EXIGER_ROOT("lancer le pont et lire en tant que deux utilisateurs ordinaires");
    // A home of the ordinary user, under folders open to all as a home's parents are.
    fs::permissions(racine(), fs::perms(0755));
    fs::permissions(maison(), fs::perms(0755));
    ASSERT_EQ(::chown(maison().c_str(), UID_NOBODY, GID_NOBODY), 0);
    auto lancement = lancementPont(maison(), requetes({{{"op", "enregistrer"}, {"texte", "les comptes"}},
                                                       {{"op", "classer"},
                                                        {"entreprise", "Atelier"},
                                                        {"mois", "2024-05"},
                                                        {"nom", "f.pdf"},
                                                        {"b64", "JVBERg=="}}}));
    lancement.arguments = commeNobody(lancement.arguments);
    auto const resultat = lancer(lancement);
    ASSERT_EQ(reponses(resultat).size(), 2U) << resultat.sortie << resultat.erreurs;
    auto const donnees = maison() / ".local" / "share" / "Vemo" / "donnees.json";
    ASSERT_EQ(contenu(donnees), "les comptes");

    // Another ordinary account: the books are closed, the filed invoice is not.
    auto const lire = [](fs::path const& chemin) {
        Lancement lecture;
        lecture.arguments = {"setpriv", "--reuid=65533", "--regid=65533", "--clear-groups", "cat", chemin};
        return lancer(lecture);
    };
    auto const livres = lire(donnees);
    EXPECT_NE(livres.code, 0);
    EXPECT_NE(livres.erreurs.find("Permission denied"), std::string::npos) << livres.erreurs;
    EXPECT_EQ(livres.sortie, "");
    auto const facture = lire(maison() / "Tessane" / "Atelier" / "Factures reçues" / "2024-05" / "f.pdf");
    EXPECT_EQ(facture.sortie, "%PDF") << facture.erreurs;
}

}  // namespace
}  // namespace tessane::test
