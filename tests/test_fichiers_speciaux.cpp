// Entries that are not regular files where the program reads or replaces one: a pipe, a
// link to an endless device, a socket, a folder. Driven through the real headless driver,
// which is killed if it waits on one; every reply names the file and nothing changes.

#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

enum class Sorte { tube, lienVersZero, prise, dossier };

struct CasSorte {
    char const* nom;
    Sorte sorte;
    char const* raison;  // the end of the sentence, for a read and for a write
};

struct CasLecteur {
    char const* nom;
    char const* entree;  // where the entry is put, under the home folder
    json corps;
    char const* debut;  // "" when the Part's answer is no error but null
};

constexpr char const* DONNEES = ".local/share/Vemo";

CasSorte const SORTES[] = {
    {"tube", Sorte::tube, "ce n’est pas un fichier ordinaire"},
    {"lienVersZero", Sorte::lienVersZero, "ce n’est pas un fichier ordinaire"},
    {"prise", Sorte::prise, "ce n’est pas un fichier ordinaire"},
    {"dossier", Sorte::dossier, "c’est un dossier"},
};

CasLecteur const LECTEURS[] = {
    {"charger", ".local/share/Vemo/donnees.json", {{"op", "charger"}}, "Impossible de lire « donnees.json »"},
    {"enregistrer",
     ".local/share/Vemo/donnees.json",
     {{"op", "enregistrer"}, {"texte", "{}"}},
     "Impossible d’enregistrer « donnees.json »"},
    {"secoursLireDossier",
     "cle/vemo-auto-2026-01-02.json",
     {{"op", "secoursLire"}, {"nom", "vemo-auto-2026-01-02.json"}, {"origine", "dossier"}},
     "Impossible de lire « vemo-auto-2026-01-02.json »"},
    {"secoursLireCopies",
     ".local/share/Vemo/copies-automatiques/donnees-2026-01-02.json",
     {{"op", "secoursLire"}, {"nom", "donnees-2026-01-02.json"}, {"origine", "copies"}},
     "Impossible de lire « donnees-2026-01-02.json »"},
    {"secoursLireInterne",
     ".local/share/Vemo/mises-de-cote/vemo-avant-restauration-2026-01-02-101010.json",
     {{"op", "secoursLire"}, {"nom", "vemo-avant-restauration-2026-01-02-101010.json"}, {"origine", "interne"}},
     "Impossible de lire « vemo-avant-restauration-2026-01-02-101010.json »"},
    {"secoursEcrire",
     "cle/vemo-auto-2026-01-02.json",
     {{"op", "secoursEcrire"}, {"nom", "vemo-auto-2026-01-02.json"}, {"texte", "{}"}},
     "Impossible d’enregistrer « vemo-auto-2026-01-02.json »"},
    // An unreadable attached document reads as absent.
    {"lireFichier", ".local/share/Vemo/fichiers/facture-1", {{"op", "lireFichier"}, {"id", "facture-1"}}, ""},
    {"mettreFichier",
     ".local/share/Vemo/fichiers/facture-1",
     {{"op", "mettreFichier"}, {"id", "facture-1"}, {"b64", "JVBERg=="}, {"nom", "f.pdf"}, {"type", "application/pdf"}},
     "Impossible d’enregistrer « facture-1 »"},
};

void creer(Sorte sorte, fs::path const& chemin)
{
    fs::create_directories(chemin.parent_path());
    switch (sorte) {
    case Sorte::tube: ASSERT_EQ(::mkfifo(chemin.c_str(), 0600), 0); break;
    case Sorte::lienVersZero: fs::create_symlink("/dev/zero", chemin); break;
    case Sorte::dossier: fs::create_directory(chemin); break;
    case Sorte::prise: {
        // A socket's path must be short: it is made beside the folder, then moved into place.
        auto const court = chemin.parent_path() / "s";
        int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        auto const ici = fs::current_path();
        fs::current_path(chemin.parent_path());
        std::string_view{"s"}.copy(adresse.sun_path, 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr const*>(&adresse), sizeof adresse), 0);
        fs::current_path(ici);
        ::close(fd);
        fs::rename(court, chemin);
        break;
    }
    }
}

// Every entry under the folder: its kind, and the content of regular files.
std::map<std::string, std::string> etat(fs::path const& racine)
{
    std::map<std::string, std::string> vu;
    for (auto const& e : fs::recursive_directory_iterator(racine)) {
        auto const sorte = e.symlink_status().type();
        auto& decrit = vu[fs::relative(e.path(), racine)];
        decrit = std::to_string(static_cast<int>(sorte));
        if (sorte == fs::file_type::regular) decrit += ":" + contenu(e.path());
        if (sorte == fs::file_type::symlink) decrit += ">" + fs::read_symlink(e.path()).string();
    }
    return vu;
}

class FichierSpecial : public BacASable, public ::testing::WithParamInterface<std::tuple<CasSorte, CasLecteur>> {};

TEST_P(FichierSpecial, isRefusedAtOnceByNameAndNothingChanges)
{
    auto const& [sorte, lecteur] = GetParam();
    auto const donnees = maison() / DONNEES;
    // A data folder in use: some books, a chosen backup folder, an attached document.
    poser(donnees / "donnees.json", R"({"version":3})");
    poser(donnees / "sauvegarde-auto.json", json{{"chemin", (maison() / "cle").string()}}.dump());
    poser(donnees / "fichiers" / "facture-1.json", R"({"nom":"f.pdf","type":"application/pdf"})");
    fs::create_directories(donnees / "copies-automatiques");
    fs::create_directories(maison() / "cle");
    fs::remove(maison() / lecteur.entree);
    creer(sorte.sorte, maison() / lecteur.entree);
    auto const avant = etat(maison());

    auto lancement = lancementPont(maison(), requetes({lecteur.corps}));
    lancement.delai = std::chrono::seconds{20};
    auto const resultat = lancer(lancement);
    ASSERT_EQ(resultat.signal, 0) << "le pilote attendait encore";
    auto const lignes = reponses(resultat);
    ASSERT_EQ(lignes.size(), 1U) << resultat.sortie;
    if (*lecteur.debut == '\0') {
        EXPECT_EQ(lignes[0], (json{{"id", 1}, {"valeur", nullptr}}));
    } else {
        EXPECT_EQ(lignes[0], (json{{"id", 1}, {"erreur", std::string(lecteur.debut) + " : " + sorte.raison + "."}}));
    }
    EXPECT_EQ(etat(maison()), avant);
}

INSTANTIATE_TEST_SUITE_P(Lecteurs, FichierSpecial,
                         ::testing::Combine(::testing::ValuesIn(SORTES), ::testing::ValuesIn(LECTEURS)),
                         [](auto const& cas) {
                             return std::string(std::get<0>(cas.param).nom) + "_" + std::get<1>(cas.param).nom;
                         });

}  // namespace
}  // namespace tessane::test
