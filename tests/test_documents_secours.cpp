// The attached documents in the backup folder, driven through the headless driver as the page
// drives them: copied incrementally, checked against their fingerprints, restored.

#include "backup/documents_secours.hpp"
#include "backup/secours.hpp"
#include "common/base64.hpp"
#include "common/empreinte.hpp"
#include "common/fichiers.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

#include <sys/mount.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture whose key folder sits under the sandbox root and whose bridge runs use a chosen home.
// Each test must call choisirCle before copying, because until a key is chosen, copy and restore
// answer "Dossier de sauvegarde indisponible".
class DocumentsSecours : public BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        // Creates the key folder before choisirCle hands it to Secours and before ClePleineTest
        // mounts over it.
        fs::create_directories(cle());
    }

    [[nodiscard]] fs::path cle() const { return racine() / "cle"; }
    // Each document is copied into this subfolder as a file named by its bare identifier, with an
    // identifier.json companion beside it, as the tests below read them.
    [[nodiscard]] fs::path copies() const { return cle() / DOSSIER_DOCUMENTS_SECOURS; }
    [[nodiscard]] static fs::path donnees(fs::path const& maison) { return maison / ".local" / "share" / "Vemo"; }

    // Chooses the key as the backup folder of the home `maison`.
    void choisirCle(fs::path const& maison) const
    {
        fs::create_directories(donnees(maison));
        // The Secours is built on this home's data folder and its copies-automatiques folder, so
        // the choice belongs to that home alone. A second home must call this again to use the
        // same key.
        Secours{donnees(maison), donnees(maison) / "copies-automatiques"}.retenir(cle());
    }

    // One reply per body, in the order of the bodies (work in the background answers late): its
    // value, or {"erreur": sentence}.
    static std::vector<json> pont(fs::path const& maison, std::vector<json> const& corps)
    {
        auto const resultat = lancer(lancementPont(maison, requetes(corps)));
        EXPECT_EQ(resultat.code, 0) << resultat.erreurs;
        std::vector<json> valeurs(corps.size());
        // Replies are placed by their id, which counts bodies from 1. With two bodies, a reply
        // with id 2 that arrives first still lands in valeurs[1]. A body with no reply leaves a
        // null slot, and an id past the end throws from at.
        for (auto& ligne : reponses(resultat)) {
            auto const rang = ligne["id"].get<std::size_t>() - 1;
            valeurs.at(rang) = ligne.contains("valeur") ? ligne["valeur"] : json{{"erreur", ligne["erreur"]}};
        }
        return valeurs;
    }
    json un(json corps, fs::path const& maison) { return pont(maison, {std::move(corps)}).at(0); }
    json un(json corps) { return un(std::move(corps), maison()); }

    void mettre(std::string const& id, std::string const& octets, fs::path const& maison)
    {
        // Stores the document through the bridge as the page does: named id.pdf, typed as PDF,
        // bytes in base64. The reply must be exactly true.
        EXPECT_EQ(un({{"op", "mettreFichier"},
                      {"id", id},
                      {"nom", id + ".pdf"},
                      {"type", "application/pdf"},
                      {"b64", encoderBase64(octets)}},
                     maison),
                  json(true));
    }
    void mettre(std::string const& id, std::string const& octets) { mettre(id, octets, maison()); }

    static json liste(std::vector<std::pair<std::string, std::string>> const& documents)
    {
        auto l = json::array();
        for (auto const& [id, empreinte] : documents) {
            // An empty fingerprint leaves the key out. {"a",""} gives {"id":"a"}, while {"a","f"}
            // gives {"id":"a","empreinte":"f"}, against which the source is checked.
            l.push_back(empreinte.empty() ? json{{"id", id}} : json{{"id", id}, {"empreinte", empreinte}});
        }
        return l;
    }
    // Always runs in the fixture's default home.
    json copier(json documents) { return un({{"op", "secoursFichiersCopier"}, {"documents", std::move(documents)}}); }
};

TEST_F(DocumentsSecours, secondPassCopiesNothingAndAChangedFileIsCopiedAgain)
{
    choisirCle(maison());
    mettre("facture-a", "PDF de la facture A");
    mettre("facture-b", "PDF de la facture B");
    auto const documents = liste({{"facture-a", ""}, {"facture-b", ""}});

    // Both documents are new on the key, so both count as copied, and the reply gives each
    // fingerprint computed from its stored bytes.
    auto const premier = copier(documents);
    EXPECT_EQ(premier, (json{{"copies", 2},
                             {"deja", 0},
                             {"manquants", json::array()},
                             {"abimes", json::array()},
                             {"empreintes",
                              {{"facture-a", empreinteOctets("PDF de la facture A")},
                               {"facture-b", empreinteOctets("PDF de la facture B")}}}}));
    EXPECT_EQ(contenu(copies() / "facture-a"), "PDF de la facture A");
    // The companion on the key must equal the home's fichiers/<id>.json byte for byte.
    EXPECT_EQ(contenu(copies() / "facture-b.json"), contenu(donnees(maison()) / "fichiers" / "facture-b.json"));

    // The same list with nothing changed counts both as deja and copies neither.
    auto const second = copier(documents);
    EXPECT_EQ(second["copies"], 0);
    EXPECT_EQ(second["deja"], 2);
    EXPECT_EQ(second["empreintes"], premier["empreintes"]);

    // Overwriting facture-a and passing its new fingerprint copies only that one again, while
    // facture-b stays deja.
    mettre("facture-a", "PDF corrigé de la facture A");
    auto const troisieme =
        copier(liste({{"facture-a", empreinteOctets("PDF corrigé de la facture A")}, {"facture-b", ""}}));
    EXPECT_EQ(troisieme["copies"], 1);
    EXPECT_EQ(troisieme["deja"], 1);
    EXPECT_EQ(contenu(copies() / "facture-a"), "PDF corrigé de la facture A");
}

TEST_F(DocumentsSecours, aCopyRemovedFromTheKeyIsCopiedAgainEvenWhenTheIndexKnowsIt)
{
    choisirCle(maison());
    mettre("facture-a", "PDF A");
    static_cast<void>(copier(liste({{"facture-a", ""}})));
    // Only the copy goes; its index entry stays. The next pass still copies it, so the key's files
    // are checked and not just the index.
    fs::remove(copies() / "facture-a");
    EXPECT_EQ(copier(liste({{"facture-a", ""}}))["copies"], 1);
    EXPECT_EQ(contenu(copies() / "facture-a"), "PDF A");
}

TEST_F(DocumentsSecours, missingAndDamagedSourcesAreReportedAndNotCopied)
{
    choisirCle(maison());
    mettre("bonne", "octets justes");
    mettre("abimee", "octets changés depuis l'ajout");
    // bonne matches its fingerprint and absente was never stored. abimee's stored bytes differ
    // from the fingerprint given, so only bonne is copied and the other two are listed by id.
    auto const r = copier(liste({{"bonne", empreinteOctets("octets justes")},
                                 {"absente", ""},
                                 {"abimee", empreinteOctets("octets d'origine")}}));
    EXPECT_EQ(r["copies"], 1);
    EXPECT_EQ(r["manquants"], json::array({"absente"}));
    EXPECT_EQ(r["abimes"], json::array({"abimee"}));
    EXPECT_TRUE(fs::exists(copies() / "bonne"));
    EXPECT_FALSE(fs::exists(copies() / "abimee"));
    EXPECT_FALSE(fs::exists(copies() / "absente"));
}

TEST_F(DocumentsSecours, badIdentifiersAndAnUnavailableFolderAreRefusedBeforeAnyWork)
{
    struct Cas {
        json corps;
        std::string erreur;
    };
    mettre("facture-a", "PDF A");
    // Before any key is chosen, both copy and restore refuse with the same sentence.
    std::vector<Cas> const sansDossier = {
        {{{"op", "secoursFichiersCopier"}, {"documents", liste({{"facture-a", ""}})}},
         "Dossier de sauvegarde indisponible"},
        {{{"op", "secoursFichiersRestaurer"}, {"documents", liste({{"facture-a", ""}})}},
         "Dossier de sauvegarde indisponible"},
    };
    for (auto const& c : sansDossier) EXPECT_EQ(un(c.corps), json({{"erreur", c.erreur}})) << c.corps;

    choisirCle(maison());
    // The bodies carry, in turn: a path with "..", a number as id, documents as a string, a
    // capitalised id, an id ending in .json, and no ids at all.
    std::vector<Cas> const refuses = {
        {{{"op", "secoursFichiersCopier"}, {"documents", liste({{"facture-a", ""}, {"../donnees.json", ""}})}},
         "Identifiant refusé"},
        {{{"op", "secoursFichiersCopier"}, {"documents", json::array({json{{"id", 3}}})}}, "Identifiant refusé"},
        {{{"op", "secoursFichiersCopier"}, {"documents", "facture-a"}}, "Liste de documents attendue"},
        {{{"op", "secoursFichiersRestaurer"}, {"documents", liste({{"Facture", ""}})}}, "Identifiant refusé"},
        {{{"op", "fichiersPresents"}, {"ids", json::array({"facture-a", "x.json"})}}, "Identifiant refusé"},
        {{{"op", "fichiersPresents"}}, "Liste de documents attendue"},
    };
    for (auto const& c : refuses) EXPECT_EQ(un(c.corps), json({{"erreur", c.erreur}})) << c.corps;
    // The first refused body also held the valid facture-a, yet nothing was copied, so a whole
    // request is refused before any file is touched.
    EXPECT_FALSE(fs::exists(copies() / "facture-a"));
}

TEST_F(DocumentsSecours, restoreOnAFreshHomeBringsBackWhatMatchesAndReportsTheRest)
{
    choisirCle(maison());
    mettre("a", "octets A");
    mettre("b", "octets B");
    mettre("c", "octets C");
    EXPECT_EQ(copier(liste({{"a", ""}, {"b", ""}, {"c", ""}}))["copies"], 3);
    // Damaged on the key after the backup: its recorded fingerprint no longer matches.
    poser(copies() / "c", "octets C abîmés");

    // A second home with an empty data folder that shares the same key.
    auto const neuve = racine() / "nouvel-ordinateur";
    choisirCle(neuve);
    // Both bodies run in one bridge process. The presence check finds none of the three. The
    // restore brings back a (fingerprint matches) and b (none given), lists c as damaged and lists
    // d, which the key never had.
    auto const r =
        pont(neuve, {{{"op", "fichiersPresents"}, {"ids", {"a", "b", "c"}}},
                     {{"op", "secoursFichiersRestaurer"},
                      {"documents", liste({{"a", empreinteOctets("octets A")}, {"b", ""}, {"c", ""}, {"d", ""}})}}});
    EXPECT_EQ(r.at(0), json::array());
    EXPECT_EQ(r.at(1), (json{{"restaures", 2}, {"manquants", {"d"}}, {"abimes", {"c"}}}));

    // A later run on the new home: a and b are now present, and a reads back with the name and
    // type it was stored with. Restoring them again counts zero and reports nothing.
    auto const apres =
        pont(neuve, {{{"op", "fichiersPresents"}, {"ids", {"a", "b", "c", "d"}}},
                     {{"op", "lireFichier"}, {"id", "a"}},
                     {{"op", "secoursFichiersRestaurer"}, {"documents", liste({{"a", ""}, {"b", ""}})}}});
    EXPECT_EQ(apres.at(0), json({"a", "b"}));
    EXPECT_EQ(apres.at(1), (json{{"nom", "a.pdf"}, {"type", "application/pdf"}, {"b64", encoderBase64("octets A")}}));
    EXPECT_EQ(apres.at(2), (json{{"restaures", 0}, {"manquants", json::array()}, {"abimes", json::array()}}));
}

// A small file system mounted over the key, so that it fills up for real.
class ClePleineTest : public DocumentsSecours {
protected:
    void SetUp() override
    {
        DocumentsSecours::SetUp();
        // Mounting needs root; otherwise, or if the mount fails, the tests are skipped rather than
        // failed.
        if (::geteuid() != 0 || ::mount("tmpfs", cle().c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "impossible de monter un petit système de fichiers ici";
        }
        monte_ = true;
    }
    void TearDown() override
    {
        // Unmounts before the base teardown runs; MNT_DETACH detaches it even while something
        // still holds it open.
        if (monte_) ::umount2(cle().c_str(), MNT_DETACH);
        DocumentsSecours::TearDown();
    }
    bool monte_ = false;
};

TEST_F(ClePleineTest, aFullKeyStopsWithItsSentenceLeavesNoPartialFileAndKeepsWhatWasCopied)
{
    choisirCle(maison());
    // Each document is 20480 bytes plus its id. With companions and the index, the test expects
    // the 64 KiB mount to take two documents and the third to run out of room.
    std::string const gros(20 * 1024, 'x');
    for (auto const* id : {"un", "deux", "trois", "quatre"}) mettre(id, gros + id);
    auto const documents = liste({{"un", ""}, {"deux", ""}, {"trois", ""}, {"quatre", ""}});

    auto const r = copier(documents);
    ASSERT_TRUE(r.contains("erreur")) << r;
    EXPECT_TRUE(
        r["erreur"].get<std::string>().starts_with("Le dossier de sauvegarde est plein : 2 documents copiés sur 4"))
        << r;
    // Whatever the failure left behind, no name may be a temporary and every copied document must
    // be whole, so a partial file fails one check or the other.
    for (auto const& nom : listing(copies())) {
        EXPECT_FALSE(fichiers::estTemporaire(nom)) << nom;
        // The index and the companions hold other content than the document bytes, so they are
        // skipped.
        if (nom == INDEX_DOCUMENTS_SECOURS || nom.ends_with(".json")) continue;
        EXPECT_EQ(contenu(copies() / nom), gros + nom);
    }
    // Room made: only what did not fit is copied.
    fs::remove(copies() / "un");
    // Removing un and its companion frees about 20 KiB, enough for one more document.
    fs::remove(copies() / "un.json");
    auto const suite = copier(liste({{"deux", ""}, {"trois", ""}}));
    // deux survived the failure and counts as deja; trois, which did not fit before, is now
    // copied.
    EXPECT_EQ(suite["deja"], 1) << suite;
    EXPECT_EQ(suite["copies"], 1) << suite;
}

}  // namespace
}  // namespace tessane::test
