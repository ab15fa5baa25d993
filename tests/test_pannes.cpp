// Faults of the disk, through the headless driver: the failing save is answered with the
// French sentence and what was there before is left whole.

#include "common/base64.hpp"
#include "common/fichiers.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

#include <functional>
#include <map>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Contenus = std::map<std::string, std::string>;  // relative path → bytes

// Every file under the folder, temporary ones included.
Contenus toutLire(fs::path const& dossier)
{
    Contenus c;
    for (auto const& e : fs::recursive_directory_iterator(dossier)) {
        if (e.is_regular_file()) c[fs::relative(e.path(), dossier).string()] = contenu(e.path());
    }
    return c;
}

std::string motif(std::string_view graine, std::size_t taille)
{
    std::string t;
    while (t.size() < taille) t.append(graine);
    t.resize(taille);
    return t;
}

class Pannes : public BacASable {
protected:
    // The state to protect, made by the driver itself: the data file, an attached file, and
    // daily copies of earlier days.
    void SetUp() override
    {
        BacASable::SetUp();
        auto const resultat = lancer(lancementPont(maison(), requetes({{{"op", "enregistrer"}, {"texte", ancien}},
                                                                       {{"op", "mettreFichier"},
                                                                        {"b64", encoderBase64(piece)},
                                                                        {"id", "piece-1"},
                                                                        {"nom", "reçu.pdf"},
                                                                        {"type", "application/pdf"}}})));
        ASSERT_EQ(reponses(resultat), (std::vector<json>{{{"id", 1}, {"valeur", true}}, {{"id", 2}, {"valeur", true}}}))
            << resultat.erreurs;
        for (auto const* jour : {"2024-01-01", "2024-01-02", "2024-01-03"}) {
            poser(vemo() / "copies-automatiques" / ("donnees-" + std::string(jour) + ".json"),
                  "copie du " + std::string(jour));
        }
        avant = toutLire(vemo());
    }

    [[nodiscard]] fs::path vemo() const { return maison() / ".local" / "share" / "Vemo"; }

    // Big writes over each kind of file, then reads of what must have stayed.
    [[nodiscard]] std::vector<json> requetesDePanne() const
    {
        auto const gros = encoderBase64(motif("\x01\x02\xff", 2 << 20));
        return requetes({{{"op", "enregistrer"}, {"texte", motif("{\"compte\":\"nouveau\"}", 2 << 20)}},
                         {{"op", "mettreFichier"}, {"b64", gros}, {"id", "piece-1"}, {"nom", "gros.pdf"}},
                         {{"op", "mettreFichier"}, {"b64", gros}, {"id", "piece-2"}, {"nom", "gros.pdf"}},
                         {{"op", "charger"}},
                         {{"op", "lireFichier"}, {"id", "piece-1"}}});
    }

    void verifierReponses(Resultat const& resultat, std::string const& raison) const
    {
        EXPECT_EQ(resultat.code, 0) << resultat.erreurs;
        EXPECT_EQ(resultat.signal, 0);
        auto const r = reponses(resultat);
        ASSERT_EQ(r.size(), 5U) << resultat.sortie << resultat.erreurs;
        EXPECT_EQ(r[0]["erreur"], "Impossible d’enregistrer « donnees.json » : " + raison + ".");
        EXPECT_EQ(r[1]["erreur"], "Impossible d’enregistrer « piece-1 » : " + raison + ".");
        EXPECT_EQ(r[2]["erreur"], "Impossible d’enregistrer « piece-2 » : " + raison + ".");
        EXPECT_EQ(r[3]["valeur"], ancien);
        EXPECT_EQ(r[4]["valeur"],
                  json({{"nom", "reçu.pdf"}, {"type", "application/pdf"}, {"b64", encoderBase64(piece)}}));
    }

    // Everything that was there is byte for byte the same; the only newcomer allowed is the
    // day's copy of the previous data; no temporary file is left.
    void verifierIntact(fs::path const& dossier) const
    {
        auto const apres = toutLire(dossier);
        for (auto const& [chemin, octets] : avant) {
            auto const trouve = apres.find(chemin);
            if (trouve == apres.end()) {
                ADD_FAILURE() << chemin << " a disparu";
            } else {
                EXPECT_TRUE(trouve->second == octets) << chemin << " a changé";
            }
        }
        for (auto const& [chemin, octets] : apres) {
            if (avant.contains(chemin)) continue;
            fs::path const p{chemin};
            bool const copieDuJour = p.parent_path() == "copies-automatiques" && estCopieDuJour(p.filename().string());
            EXPECT_TRUE(copieDuJour && octets == ancien) << "fichier inattendu : " << chemin;
        }
        for (auto const& e : fs::recursive_directory_iterator(dossier)) {
            EXPECT_FALSE(fichiers::estTemporaire(e.path().filename().string())) << "reste : " << e.path();
        }
    }

    std::string const ancien = motif("{\"compte\":\"ancien\",\"libellé\":\"café\"}", 40000);
    std::string const piece = motif("%PDF-1.4 reçu ", 20000);
    Contenus avant;
};

TEST_F(Pannes, fullDiskGivesTheFrenchSentenceAndLeavesTheEarlierFilesWhole)
{
    TESSANE_EXIGER_ROOT("monter un petit système de fichiers");
    // A small file system of its own, in a private mount namespace, holding the data folder;
    // what it holds at the end is copied out for inspection.
    auto const depart = racine() / "depart";
    auto const arrivee = racine() / "arrivee";
    fs::copy(vemo(), depart, fs::copy_options::recursive);
    fs::create_directories(arrivee);
    auto lancement = lancementPont(maison(), requetesDePanne());
    lancement.arguments = {"unshare",
                           "--mount",
                           "sh",
                           "-c",
                           R"(mount -t tmpfs -o size=512k tmpfs "$1" && cp -a "$2/." "$1/" && "$3"; etat=$?; )"
                           R"(cp -a "$1/." "$4/"; exit $etat)",
                           "sh",
                           vemo().string(),
                           depart.string(),
                           TESSANE_PONT,
                           arrivee.string()};
    auto const resultat = lancer(lancement);
    verifierReponses(resultat, "le disque est plein");
    verifierIntact(arrivee);
}

TEST_F(Pannes, fileSizeLimitGivesTheFrenchSentenceAndLeavesTheEarlierFilesWhole)
{
    auto lancement = lancementPont(maison(), requetesDePanne());
    lancement.tailleFichierMax = 256 * 1024;  // the driver ignores SIGXFSZ by itself
    verifierReponses(lancer(lancement), "le fichier dépasse la taille permise");
    verifierIntact(vemo());
}

TEST_F(Pannes, dataFolderTheUserMayNotWriteGivesTheFrenchSentenceAndChangesNothing)
{
    TESSANE_EXIGER_ROOT("lancer le pont en tant que nobody");
    fs::permissions(racine(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // The books are private to their owner: open them for reading only, so that what is
    // refused is the writing.
    fs::permissions(vemo(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (auto const& e : fs::recursive_directory_iterator(vemo())) {
        fs::permissions(e.path(),
                        e.is_directory() ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
                        fs::perm_options::add);
    }
    auto lancement = lancementPont(maison(), requetesDePanne());
    lancement.arguments = commeNobody(lancement.arguments);
    verifierReponses(lancer(lancement), "l’autorisation est refusée");
    verifierIntact(vemo());
}

TEST_F(Pannes, readOnlyDiskGivesTheFrenchSentenceAndChangesNothing)
{
    TESSANE_EXIGER_ROOT("remonter le dossier en lecture seule");
    auto lancement = lancementPont(maison(), requetesDePanne());
    lancement.arguments = {"unshare",
                           "--mount",
                           "sh",
                           "-c",
                           R"(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2")",
                           "sh",
                           vemo().string(),
                           TESSANE_PONT};
    verifierReponses(lancer(lancement), "le disque est en lecture seule");
    verifierIntact(vemo());
}

}  // namespace
}  // namespace tessane::test
