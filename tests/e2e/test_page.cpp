// End-to-end tests of the bookkeeping page itself, in the real program: a script appended to
// the page's start script works through it as a user would (scripts/), while the test answers
// the panels, takes the pictures and checks what landed on disk.

#include "tests/e2e/parcours.hpp"
#include "tests/support/dessin.hpp"

#include <ctime>
#include <sstream>
#include <thread>

namespace tessane::e2e {
namespace {

using nlohmann::json;

std::string anneeCourante()
{
    auto const maintenant = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&maintenant, &local);
    return std::to_string(1900 + local.tm_year);
}

// A supplier's invoice on an A4 page, dated this year so that it falls in the company's
// first financial year.
std::string facture(std::string const& annee)
{
    test::Dessin const dessin = [annee](cairo_t* cr) {
        auto mots = test::lignes(cr, {"Papeterie Martin SARL"}, 20, 40, 70);
        auto corps =
            test::lignes(cr,
                         {"12 rue des Lilas 69003 Lyon", "Facture N° F-" + annee + "-118", "Date : 12/03/" + annee,
                          "Désignation Quantité Montant", "Ramettes papier A4 10 100,00", "Total HT 100,00 €",
                          "TVA 20 % 20,00 €", "Total TTC 120,00 €", "IBAN FR76 3000 6000 0112 3456 7890 189"},
                         12, 40, 130, 2.2);
        mots.insert(mots.end(), corps.begin(), corps.end());
        return mots;
    };
    return test::pdf({{.largeur = 595, .hauteur = 842, .dessin = dessin}});
}

using Page = Parcours;

TEST_F(Page, recordsADroppedInvoiceFindsItEverywhereExportsTheYearAndRestoresABackup)
{
    auto const annee = anneeCourante();
    auto const pdf = facture(annee);
    poser(essai() / "facture.pdf", pdf);
    poser(essai() / "parametres.json", json{{"entreprise", "Atelier Martin"},
                                            {"siren", "552120222"},
                                            {"fournisseur", "Papeterie Martin"},
                                            {"compte", "6064"}}
                                           .dump());
    installerParcours("pilote.js", {"dossier", "facture", "journal", "fec", "modifie", "restaure"});
    auto const cle = racine() / "cle";
    std::filesystem::create_directories(cle);
    poser(dossierDonnees() / "sauvegarde-auto.json", json{{"chemin", cle.string()}}.dump());
    auto const exports = racine() / "exports";
    std::filesystem::create_directories(exports);
    auto const fec = exports / ("552120222FEC" + annee + "1231.txt");

    lancer();
    auto const id = fenetre();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(atteinte("dossier"));
    ASSERT_TRUE(atteinte("facture", 180s)) << "la facture n’a pas été lue";
    photographier(id, "page-facture.png");
    suite("facture");
    ASSERT_TRUE(atteinte("journal"));
    photographier(id, "page-journal.png");
    suite("journal");

    // The save panel of the legal export: the full path typed in its name field.
    ASSERT_TRUE(atteinte("fec"));
    std::string panneau;
    ASSERT_TRUE(attendreQue(
        [&] {
            auto const autres = autresFenetres(id);
            if (!autres.empty()) panneau = autres.back();
            return !panneau.empty();
        },
        20s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(
        outil({"xdotool", "windowfocus", "--sync", panneau, "key", "ctrl+a", "type", "--delay", "20", fec.string()})
            .code,
        0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(outil({"xdotool", "windowfocus", "--sync", panneau, "key", "Return"}).code, 0);
    EXPECT_TRUE(attendreQue([&] { return std::filesystem::exists(fec); }, 20s));
    suite("fec");

    ASSERT_TRUE(atteinte("modifie"));
    ASSERT_TRUE(atteinte("restaure", 60s));
    photographier(id, "page-sauvegardes.png");
    suite("restaure");
    auto const resultats = attendreResultats(60s);
    ASSERT_FALSE(resultats.contains("erreur")) << resultats.dump(2);

    // What the reading found, before the supplier was corrected.
    EXPECT_EQ(resultats["lu"]["numero"], "F-" + annee + "-118");
    EXPECT_EQ(resultats["lu"]["ttc"], "120,00");
    auto const donnees = json::parse(resultats["donnees"].get<std::string>());
    auto const& entreprise = donnees["entreprises"][0];
    ASSERT_EQ(entreprise["ecritures"].size(), 1U) << entreprise.dump(2);
    auto const& ecriture = entreprise["ecritures"][0];
    EXPECT_EQ(ecriture["tiers"], "Papeterie Martin");
    EXPECT_EQ(ecriture["numero"], "000001");
    EXPECT_EQ(ecriture["date"], annee + "-03-12");
    EXPECT_NE(resultats["journal"].get<std::string>().find("Papeterie Martin"), std::string::npos);

    // The document: attached (hidden in the data folder), filed in the visible tree, listed.
    ASSERT_EQ(entreprise["documents"].size(), 1U);
    auto const idDocument = entreprise["documents"][0]["id"].get<std::string>();
    EXPECT_EQ(contenu(dossierDonnees() / "fichiers" / idDocument), pdf);
    auto const classee =
        maison() / "Tessane" / "Atelier Martin" / "Factures reçues" / (annee + "-03") / "facture-papeterie.pdf";
    EXPECT_EQ(contenu(classee), pdf);
    EXPECT_NE(resultats["documents"].get<std::string>().find("facture-papeterie.pdf"), std::string::npos);

    // The legal export: the header, then the entry's three lines.
    std::istringstream lignes(contenu(fec));
    std::vector<std::string> lues;
    for (std::string ligne; std::getline(lignes, ligne);) lues.push_back(ligne);
    ASSERT_EQ(lues.size(), 4U) << contenu(fec);
    EXPECT_EQ(lues[0].substr(0, 22), "JournalCode\tJournalLib");
    for (auto const* montant : {"\t100,00\t", "\t20,00\t", "\t120,00\t"}) {
        EXPECT_NE(contenu(fec).find(montant), std::string::npos) << montant;
    }

    // The backup holds the data as they were; the restore set the later change aside first.
    auto const nomSauvegarde = resultats["nomSauvegarde"].get<std::string>();
    ASSERT_FALSE(nomSauvegarde.empty());
    EXPECT_NE(contenu(cle / nomSauvegarde).find("Papeterie Martin"), std::string::npos);
    EXPECT_FALSE(entreprise["comptes"].contains("628100"));
    bool miseDeCote = false;
    for (auto const& fichier : std::filesystem::directory_iterator(cle)) {
        auto const nom = fichier.path().filename().string();
        if (nom.starts_with("vemo-avant-restauration-"))
            miseDeCote = contenu(fichier.path()).find("628100") != std::string::npos;
    }
    EXPECT_TRUE(miseDeCote);
    EXPECT_NE(resultats["restauration"].get<std::string>().find(cle.filename().string()), std::string::npos);
}

// A company with one validated purchase and its document, as the page saves them.
json dossierEtroit()
{
    json ecriture = {{"id", "e-1"},
                     {"nature", "achat"},
                     {"journal", "AC"},
                     {"date", anneeCourante() + "-03-12"},
                     {"libelle", "Papeterie Martin — fournitures de bureau"},
                     {"tiers", "Papeterie Martin"},
                     {"numero", "000001"},
                     {"validation", anneeCourante() + "-03-31"},
                     {"documents", {"doc-1"}}};
    ecriture["piece"] = {{"ref", "F-118"}, {"date", anneeCourante() + "-03-12"}};
    ecriture["lignes"] = json::array({{{"compte", "606400"}, {"debit", 10000}},
                                      {{"compte", "445660"}, {"debit", 2000}},
                                      {{"compte", "401000"}, {"credit", 12000}}});
    json entreprise = {
        {"id", "e1"},           {"nom", "Atelier Martin"}, {"siren", "552120222"},          {"regime", "reel"},
        {"tva", "reel-normal"}, {"prochainNumero", 2},     {"fournisseurs", json::object()}};
    entreprise["exercices"] =
        json::array({{{"debut", anneeCourante() + "-01-01"}, {"cloture", anneeCourante() + "-12-31"}}});
    entreprise["journaux"] = {
        {"AC", "Achats"}, {"VE", "Ventes"}, {"BQ", "Banque"}, {"CA", "Caisse"}, {"OD", "Opérations diverses"}};
    entreprise["comptes"] = {{"401000", "Fournisseurs"},
                             {"445660", "TVA déductible sur autres biens et services"},
                             {"606400", "Fournitures administratives"},
                             {"512000", "Banque"}};
    entreprise["ecritures"] = json::array({ecriture});
    entreprise["documents"] = json::array({{{"id", "doc-1"},
                                            {"nom", "facture-papeterie-martin-mars.pdf"},
                                            {"type", "application/pdf"},
                                            {"taille", 48213},
                                            {"ajout", anneeCourante() + "-03-12"}}});
    json doc = {{"version", 3}, {"courante", "e1"}};
    doc["reglages"] = {{"sauvegardesGardees", 30}, {"derniereSauvegarde", ""}};
    doc["entreprises"] = json::array({entreprise});
    return doc;
}

TEST_F(Page, keepsEveryViewWithinTheMinimumWindowWithNamedControls)
{
    std::vector<std::pair<std::string, std::string>> const vues{
        {"dossier", "#dossier"},
        {"facture", "#facture"},
        {"ecritures", "#ecritures"},
        {"ecritures-saisie", "#ecritures?nouvelle=achat"},
        {"ecritures-libre", "#ecritures?nouvelle=libre"},
        {"ecritures-reglement", "#ecritures?nouvelle=reglementFournisseur"},
        {"lettrage", "#lettrage"},
        {"rapports-journal", "#rapports?rapport=journal"},
        {"rapports-balance", "#rapports?rapport=balance"},
        {"rapports-tva", "#rapports?rapport=tva"},
        {"cloture", "#cloture"},
        {"documents", "#documents"},
        {"sauvegardes", "#sauvegardes"},
        {"miseajour", "#miseajour"},
    };
    poser(essai() / "vues.json", json(vues).dump());
    auto const annee = anneeCourante();
    poser(essai() / "facture.pdf", facture(annee));
    std::vector<std::string> ids;
    for (auto const& [vue, adresse] : vues) ids.push_back(vue);
    installerParcours("etroit.js", ids);
    std::filesystem::create_directories(dossierDonnees());
    poserDonnees(dossierEtroit().dump());
    poser(fichierReglages(), json{{"principale", {{"x", 0}, {"y", 0}, {"largeur", 480}, {"hauteur", 480}}}}.dump());

    lancer();
    auto const id = fenetre();
    ASSERT_FALSE(id.empty());
    for (auto const& vue : ids) {
        ASSERT_TRUE(atteinte(vue, 60s));
        photographier(id, "page-480-" + vue + ".png");
        // From the emptied invoice number: to its word on the preview, along the words and
        // back, out to the field, then the word taken into it.
        if (vue == "facture") {
            EXPECT_EQ(outil({"xdotool", "windowfocus", "--sync", id, "key", "--delay", "150", "ctrl+Down", "Right",
                             "Left", "Escape", "ctrl+Down", "Return"})
                          .code,
                      0);
            std::this_thread::sleep_for(500ms);
        }
        suite(vue);
    }
    auto const resultats = attendreResultats(30s);
    ASSERT_FALSE(resultats.contains("erreur")) << resultats.dump(2);
    for (auto const& vue : ids) {
        auto const& v = resultats["vues"][vue];
        EXPECT_LE(v["largeur"].get<int>(), v["fenetre"].get<int>()) << vue << " : la page déborde de la fenêtre";
        EXPECT_TRUE(v["sansNom"].empty()) << vue << " : contrôles sans nom " << v["sansNom"].dump();
        EXPECT_TRUE(v["montantsHors"].empty()) << vue << " : montants hors de la fenêtre " << v["montantsHors"].dump();
    }
    EXPECT_GE(resultats["vues"]["ecritures-libre"]["montants"].get<int>(), 4);
    auto const numero = "F-" + annee + "-118";
    EXPECT_EQ(resultats["clavier"]["trace"],
              json::array({numero, "Date", numero, "facture-numero", numero, "facture-numero"}))
        << resultats["clavier"].dump();
    EXPECT_EQ(resultats["clavier"]["numero"], numero);
}

}  // namespace
}  // namespace tessane::e2e
