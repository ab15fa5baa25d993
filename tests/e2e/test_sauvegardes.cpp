// End-to-end test of backups with their attached documents, in the real program: the daily
// backup made on one computer, then a fresh installation pointed at the same key on the same
// day, which leaves that backup alone and brings the books and their document back from it.

#include "tests/e2e/parcours.hpp"
#include "tests/support/dessin.hpp"

#include <ctime>

namespace tessane::e2e {
namespace {

using nlohmann::json;

std::string aujourdhui()
{
    auto const maintenant = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&maintenant, &local);
    char texte[11];
    std::strftime(texte, sizeof texte, "%Y-%m-%d", &local);
    return texte;
}

// A company with one purchase whose invoice is attached as "doc-1", as the page saves them.
json livres(std::string const& annee)
{
    json ecriture = {{"id", "e-1"},
                     {"nature", "achat"},
                     {"journal", "AC"},
                     {"date", annee + "-03-12"},
                     {"libelle", "Papeterie Martin — fournitures"},
                     {"tiers", "Papeterie Martin"},
                     {"numero", "000001"},
                     {"validation", annee + "-03-31"},
                     {"documents", {"doc-1"}}};
    ecriture["lignes"] = json::array({{{"compte", "606400"}, {"debit", 10000}},
                                      {{"compte", "445660"}, {"debit", 2000}},
                                      {{"compte", "401000"}, {"credit", 12000}}});
    json entreprise = {
        {"id", "e1"},           {"nom", "Atelier Martin"}, {"siren", "552120222"},          {"regime", "reel"},
        {"tva", "reel-normal"}, {"prochainNumero", 2},     {"fournisseurs", json::object()}};
    entreprise["exercices"] = json::array({{{"debut", annee + "-01-01"}, {"cloture", annee + "-12-31"}}});
    entreprise["journaux"] = {{"AC", "Achats"}, {"BQ", "Banque"}, {"OD", "Opérations diverses"}};
    entreprise["comptes"] = {
        {"401000", "Fournisseurs"}, {"445660", "TVA déductible"}, {"606400", "Fournitures administratives"}};
    entreprise["ecritures"] = json::array({ecriture});
    entreprise["documents"] = json::array({{{"id", "doc-1"},
                                            {"nom", "facture-papeterie.pdf"},
                                            {"type", "application/pdf"},
                                            {"taille", 1000},
                                            {"ajout", annee + "-03-12"}}});
    json doc = {{"version", 3}, {"courante", "e1"}};
    doc["reglages"] = {{"sauvegardesGardees", 30}, {"derniereSauvegarde", ""}};
    doc["entreprises"] = json::array({entreprise});
    return doc;
}

std::string facture()
{
    test::Dessin const dessin = [](cairo_t* cr) {
        return test::lignes(cr, {"Facture F-118", "Total TTC 120,00"}, 14, 40, 80);
    };
    return test::pdf({{.largeur = 595, .hauteur = 842, .dessin = dessin}});
}

class Sauvegardes : public Parcours {
protected:
    path cle() const { return racine() / "cle"; }

    void choisirCle() const
    {
        poser(dossierDonnees() / "sauvegarde-auto.json", json{{"chemin", cle().string()}}.dump());
    }

    json executer(std::string const& phase, std::string const& nom)
    {
        poser(essai() / "parametres.json", json{{"phase", phase}, {"nom", nom}}.dump());
        lancer();
        EXPECT_FALSE(fenetre().empty());
        return attendreResultats(120s);
    }
};

TEST_F(Sauvegardes, aFreshInstallKeepsTheDaysBackupAndRestoresTheBooksWithTheirDocument)
{
    auto const jour = aujourdhui();
    auto const nom = "vemo-auto-" + jour + ".json";
    auto const pdf = facture();
    installerParcours("sauvegardes.js", {"sauvegarde", "restaure", "document"});
    std::filesystem::create_directories(cle());

    // The old computer: its books, the document's file, and the key as backup folder.
    poserDonnees(livres(jour.substr(0, 4)).dump());
    poser(dossierDonnees() / "fichiers" / "doc-1", pdf);
    poser(dossierDonnees() / "fichiers" / "doc-1.json",
          json{{"nom", "facture-papeterie.pdf"}, {"type", "application/pdf"}}.dump());
    choisirCle();
    auto const ancien = executer("ancien", nom);
    ASSERT_FALSE(ancien.contains("erreur")) << ancien.dump(2);
    EXPECT_EQ(ancien["fichiers"],
              (json{{"copies", 1}, {"deja", 0}, {"manquants", json::array()}, {"abimes", json::array()}}));
    auto const sauvegarde = contenu(cle() / nom);
    ASSERT_NE(sauvegarde.find("Atelier Martin"), std::string::npos) << sauvegarde;
    EXPECT_EQ(contenu(cle() / "vemo-fichiers" / "doc-1"), pdf);
    auto const ecrite = std::filesystem::last_write_time(cle() / nom);

    // The new computer, same key, same day: nothing of the old data folder is left.
    std::filesystem::remove_all(dossierDonnees());
    std::filesystem::create_directories(dossierDonnees());
    choisirCle();
    auto const nouveau = executer("nouveau", nom);
    ASSERT_FALSE(nouveau.contains("erreur")) << nouveau.dump(2);
    EXPECT_EQ(nouveau["avant"], sauvegarde) << "la sauvegarde du jour a été remplacée avant la restauration";
    auto const restauration = nouveau["restauration"].get<std::string>();
    EXPECT_NE(restauration.find("1 document joint rétabli"), std::string::npos) << restauration;
    EXPECT_EQ(nouveau["classeRestauration"], "succes") << restauration;
    EXPECT_EQ(contenu(dossierDonnees() / "fichiers" / "doc-1"), pdf);
    EXPECT_EQ(nouveau["presents"], json::array({"doc-1"}));
    EXPECT_NE(nouveau["completude"].get<std::string>().find("Tout est en ordre"), std::string::npos)
        << nouveau["completude"];
    EXPECT_EQ(nouveau["apercu"], "facture-papeterie.pdf");
    // Written again from the restored books, it still holds them.
    EXPECT_NE(std::filesystem::last_write_time(cle() / nom), ecrite);
    EXPECT_NE(contenu(cle() / nom).find("Atelier Martin"), std::string::npos);
}

}  // namespace
}  // namespace tessane::e2e
