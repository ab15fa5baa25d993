// End-to-end tests of the real program: its bundle copied with test pages, run under a
// private X server and its own D-Bus session, with no desktop portals.

#include "tests/e2e/seance.hpp"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace tessane::e2e {
namespace {

using nlohmann::json;

json accepte(json valeur)
{
    return {{"valeur", std::move(valeur)}};
}

json refuse(std::string const& texte)
{
    return {{"erreur", texte}};
}

class Fenetre : public Seance {};

TEST_F(Fenetre, acceptsOnlyTheMainFrameOfACompaDocument)
{
    installerPages("expediteurs");
    lancer();
    auto const resultats = attendreResultats();
    json const attendus = {
        {"cadrePrincipal", accepte(nullptr)},
        {"cadreCompta", refuse("Demande refusée")},
        {"cadreComptaIsole", refuse("Demande refusée")},
        {"srcdocIsole", refuse("Demande refusée")},
        {"srcdoc", refuse("Demande refusée")},
        {"cadreBlob", refuse("Demande refusée")},
        {"principalApresCadres", accepte(nullptr)},
    };
    for (auto const& [cas, attendu] : attendus.items()) EXPECT_EQ(resultats.value(cas, json()), attendu) << cas;
}

TEST_F(Fenetre, refusesMalformedMessagesAndAnswersEachOnce)
{
    installerPages("refus");
    lancer();
    auto const resultats = attendreResultats();
    json const attendus = {
        {"chargerAvantTout", accepte(nullptr)},
        {"texte", refuse("Demande refusée")},
        {"liste", refuse("Demande refusée")},
        {"objetVide", refuse("Demande refusée")},
        {"opNombre", refuse("Demande refusée")},
        {"opNul", refuse("Demande refusée")},
        {"opObjet", refuse("Demande refusée")},
        {"nombre", refuse("Demande refusée")},
        {"nul", refuse("Demande refusée")},
        {"indefini", refuse("Demande refusée")},
        {"fonction", refuse("Demande refusée")},
        {"cyclique", refuse("Demande refusée")},
        {"majuscule", refuse("Opération inconnue")},
        {"inconnue", refuse("Opération inconnue")},
        {"b64Illisible", refuse("Fichier illisible")},
        {"b64AvecRetour", refuse("Fichier illisible")},
        {"texteNombre", accepte(true)},
        {"chargerApres", accepte("")},
    };
    for (auto const& [cas, attendu] : attendus.items()) EXPECT_EQ(resultats.value(cas, json()), attendu) << cas;
    // An undecodable document opens no save panel: the main window stays the only one.
    auto const fenetres = outil({"xdotool", "search", "--onlyvisible", "--name", "^Tessane$"}).sortie;
    EXPECT_EQ(std::count(fenetres.begin(), fenetres.end(), '\n'), 1) << fenetres;
}

TEST_F(Fenetre, loadsWhatWasSavedAndSavesWhatThePageGives)
{
    installerPages("allerretour");
    poserDonnees("premier passage");
    lancer();
    auto const resultats = attendreResultats();
    EXPECT_EQ(resultats["premier"]["lu"], accepte("premier passage"));
    EXPECT_EQ(resultats["premier"]["enregistre"], accepte(true));
    EXPECT_EQ(resultats["second"], accepte("deuxième passage : « été » 😀\n\tfin"));
    // The first save of the day kept the previous text among the daily copies.
    auto const copies = dossierDonnees() / "copies-automatiques";
    ASSERT_TRUE(std::filesystem::is_directory(copies));
    EXPECT_FALSE(std::filesystem::is_empty(copies));
}

TEST_F(Fenetre, servesThePagesWithTheirTypeAndLengthAndNothingElse)
{
    installerPages("recuperation");
    lancer();
    auto const resultats = attendreResultats();
    EXPECT_EQ(resultats["module"], 42) << "un module ES doit se charger";

    auto const servi = [&](path const& fichier, std::string const& type) {
        auto const taille = std::filesystem::file_size(pages() / fichier);
        return json{{"statut", 200},
                    {"type", type},
                    {"longueur", std::to_string(taille)},
                    {"entetes", {"content-length", "content-type"}},
                    {"taille", taille}};
    };
    json const echec = {{"echec", "TypeError"}};
    json const attendus = {
        {"index", servi("index.html", "text/html; charset=utf-8")},
        {"requeteEtFragment", servi("index.html", "text/html; charset=utf-8")},
        {"espace", servi("images/logo bleu.png", "image/png; charset=utf-8")},
        {"svg", servi("images/logo.svg", "image/svg+xml; charset=utf-8")},
        {"majuscules", servi("LOGO.PNG", "application/octet-stream; charset=utf-8")},
        {"json", servi("donnees.json", "application/octet-stream; charset=utf-8")},
        {"sansExtension", servi("LISEZMOI", "application/octet-stream; charset=utf-8")},
        {"police", servi("police.woff2", "font/woff2; charset=utf-8")},
        {"feuille", servi("css/page.css", "text/css; charset=utf-8")},
        {"relative", servi("css/page.css", "text/css; charset=utf-8")},
        {"racine", echec},
        {"racineSansBarre", echec},
        {"dossier", echec},
        {"absent", echec},
        {"sortie", echec},
        {"sortiePoints", echec},
        {"nul", echec},
        {"imageAutreHote", {{"chargee", true}}},
        {"imageAbsente", {{"chargee", false}}},
    };
    for (auto const& [cas, attendu] : attendus.items()) EXPECT_EQ(resultats.value(cas, json()), attendu) << cas;
    ASSERT_TRUE(std::filesystem::exists(paquet() / "Info.json")) << "la sortie visée doit exister";
}

TEST_F(Fenetre, keepsThePageAndHandsOnlySecureAndMailAddressesToTheDesktop)
{
    installerPages("navigation");
    installerEnregistreur({"x-scheme-handler/https", "x-scheme-handler/http", "x-scheme-handler/mailto",
                           "x-scheme-handler/ftp", "x-scheme-handler/file", "x-scheme-handler/data", "text/plain",
                           "text/html", "application/octet-stream"});
    lancer();
    ASSERT_TRUE(attendreQue([&] { return donnees().value_or("").find("pret") != std::string::npos; }, 60s))
        << donnees().value_or("(aucune donnée)");
    auto const id = fenetre();
    auto const g = geometrie(id);
    cliquer(g.x + g.largeur / 2, g.y + g.hauteur / 2);
    auto const resultats = attendreResultats();

    EXPECT_EQ(resultats["essais"], json({"https", "http", "mailto", "file", "data", "ftp", "nonAffichable",
                                         "telechargement", "blobPrincipal"}));
    EXPECT_EQ(resultats["adresse"], "compta://app/index.html") << "la page doit être restée";
    EXPECT_EQ(resultats["cadreBlob"], "Document du cadre") << "un document blob s’affiche dans un cadre";
    EXPECT_EQ(resultats["ouvertures"], json(std::vector<std::string>(7, "aucune"))) << "jamais de seconde fenêtre";

    std::vector<std::string> const attendues{"https://exemple.fr/chemin?x=1#y",
                                             "mailto:compta@exemple.fr?subject=Bilan", "https://exemple.fr/fenetre",
                                             "mailto:fenetre@exemple.fr", "https://exemple.fr/nouvel-onglet"};
    ASSERT_TRUE(attendreQue([&] { return adressesRecues().size() >= attendues.size(); }, 10s));
    std::this_thread::sleep_for(500ms);  // anything more would show up now
    for (auto const& entree : std::filesystem::recursive_directory_iterator(maison())) {
        EXPECT_FALSE(entree.path().filename() == "document.html" || entree.path().filename() == "LISEZMOI")
            << "rien ne se télécharge : " << entree.path();
    }
    auto recues = adressesRecues();
    std::sort(recues.begin(), recues.end());
    auto triees = attendues;
    std::sort(triees.begin(), triees.end());
    EXPECT_EQ(recues, triees);
}

TEST_F(Fenetre, answersEveryPanelAlsoWhenCancelled)
{
    installerPages("panneaux");
    installerEnregistreur({"inode/directory"});
    auto const piece = racine() / "pieces" / "piece.txt";
    std::filesystem::create_directories(piece.parent_path());
    std::ofstream(piece) << "pièce";
    auto const cible = racine() / "sortie" / "facture 12.pdf";
    std::filesystem::create_directories(cible.parent_path());
    lancer();
    auto const principale = fenetre();
    ASSERT_FALSE(principale.empty());

    auto const attente = [&](std::string const& etape) {
        return attendreQue(
            [&] {
                auto const lu = json::parse(donnees().value_or(""), nullptr, false);
                return lu.is_object() && lu.value("attente", "") == etape;
            },
            30s);
    };
    // Panels: the visible windows other than the main one.
    auto const autres = [&] { return autresFenetres(principale); };
    auto const panneau = [&] {
        std::string id;
        static_cast<void>(attendreQue(
            [&] {
                auto const ids = autres();
                if (!ids.empty()) id = ids.back();
                return !id.empty();
            },
            20s));
        return id;
    };
    auto const dans = [&](std::string const& id, std::vector<std::string> const& actions) {
        std::vector<std::string> commande{"xdotool", "windowfocus", "--sync", id};
        commande.insert(commande.end(), actions.begin(), actions.end());
        EXPECT_EQ(outil(commande).code, 0);
    };

    ASSERT_TRUE(attente("telechargerAnnule"));
    dans(panneau(), {"key", "Escape"});
    ASSERT_TRUE(attente("telechargerEnregistre"));
    dans(panneau(), {"key", "ctrl+a", "type", "--delay", "20", cible.string()});
    std::this_thread::sleep_for(300ms);
    dans(panneau(), {"key", "Return"});
    ASSERT_TRUE(attente("secoursAnnule"));
    dans(panneau(), {"key", "Escape"});
    ASSERT_TRUE(attente("imprimer"));
    auto const impression = panneau();
    ASSERT_FALSE(impression.empty());
    // The page has its answer while the print dialog is still open.
    ASSERT_TRUE(attente("fichiers"));
    EXPECT_EQ(panneau(), impression);
    dans(impression, {"key", "Escape"});
    ASSERT_TRUE(attendreQue([&] { return autres().empty(); }, 10s));
    auto const g = geometrie(principale);
    // Under load the click may come before the page listens, and the file browser may still be
    // settling when the first keys arrive: click and type again while no answer has come.
    auto const fini = [&] {
        auto const lu = json::parse(donnees().value_or(""), nullptr, false);
        return lu.is_object() && lu.value("fini", false);
    };
    for (int essai = 0; essai < 3 && !fini(); ++essai) {
        if (autres().empty()) cliquer(g.x + g.largeur / 2, g.y + g.hauteur / 2);
        auto const choix = panneau();
        if (choix.empty()) continue;
        dans(choix, {"key", "ctrl+l", "key", "ctrl+a", "type", "--delay", "20", piece.string()});
        std::this_thread::sleep_for(500ms);
        dans(choix, {"key", "Return"});
        static_cast<void>(attendreQue(fini, 15s));
    }
    auto const resultats = attendreResultats();

    EXPECT_EQ(resultats["telechargerAnnule"], accepte(false));
    EXPECT_EQ(resultats["telechargerEnregistre"], accepte(true));
    std::ifstream flux(cible, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(flux), {}), "Facture 12");
    EXPECT_EQ(resultats["secoursAnnule"], accepte(false));
    EXPECT_EQ(resultats["etatApresAnnulation"]["valeur"]["choisi"], false);
    EXPECT_EQ(resultats["imprimer"], accepte(true));
    EXPECT_EQ(resultats["dossier"], accepte(true));
    EXPECT_EQ(resultats["dossierRefuse"], refuse("Nom d'entreprise refusé"));
    EXPECT_EQ(resultats["fichiers"], json({"piece.txt"}));
    auto const factures = maison() / "Tessane" / "Société Test" / "Factures reçues";
    EXPECT_TRUE(std::filesystem::is_directory(factures));
    ASSERT_TRUE(attendreQue([&] { return !adressesRecues().empty(); }, 10s));
    // The desktop hands a local folder to its handler as a path.
    EXPECT_EQ(adressesRecues(), std::vector<std::string>{factures.string()});
}

TEST_F(Fenetre, reloadsThePageWhenTheWebProcessIsKilled)
{
    installerPages("processus");
    lancer();
    ASSERT_TRUE(attendreQue([&] { return donnees() == "1"; }, 60s)) << donnees().value_or("(aucune donnée)");
    auto const web = processusWeb();
    ASSERT_TRUE(web.has_value()) << "pas de processus web";
    ASSERT_EQ(::kill(*web, SIGKILL), 0);
    EXPECT_TRUE(attendreQue([&] { return donnees() == "2"; }, 60s)) << donnees().value_or("(aucune donnée)");
    EXPECT_FALSE(attendreFin(0ms).has_value()) << "le programme doit survivre à son processus web";
}

TEST_F(Fenetre, answersMessagesWhoseWebProcessDiedOrWhosePageLeft)
{
    installerPages("interruption");
    lancer();
    ASSERT_TRUE(attendreQue([&] { return donnees() == "1"; }, 60s)) << donnees().value_or("(aucune donnée)");
    auto web = processusWeb();
    ASSERT_TRUE(web.has_value());
    ASSERT_EQ(::kill(*web, SIGKILL), 0);
    ASSERT_TRUE(attendreQue([&] { return donnees() == "3"; }, 60s)) << donnees().value_or("(aucune donnée)");

    // Both panels still wait; their answers go to a dead process and to a page that left.
    auto const principale = fenetre();
    auto const panneaux = [&] { return autresFenetres(principale); };
    ASSERT_TRUE(attendreQue([&] { return panneaux().size() >= 2; }, 20s));
    for (int essai = 0; essai < 6 && !panneaux().empty(); ++essai) {
        static_cast<void>(outil({"xdotool", "windowfocus", "--sync", panneaux().back(), "key", "Escape"}));
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(panneaux().empty());
    EXPECT_FALSE(attendreFin(1s).has_value()) << "le programme doit survivre aux réponses perdues";

    // The channel still works for the page that is there now.
    web = processusWeb();
    ASSERT_TRUE(web.has_value());
    ASSERT_EQ(::kill(*web, SIGKILL), 0);
    EXPECT_TRUE(attendreQue([&] { return donnees() == "4"; }, 60s)) << donnees().value_or("(aucune donnée)");
}

TEST_F(Fenetre, editsThePageThroughTheEditMenuShortcuts)
{
    installerPages("edition");
    lancer();
    auto const valeur = [&] {
        auto const lu = json::parse(donnees().value_or(""), nullptr, false);
        return lu.is_object() ? lu.value("valeur", std::string("(aucune)")) : std::string("(aucune)");
    };
    ASSERT_TRUE(attendreQue([&] { return valeur().empty(); }, 60s));
    auto const id = fenetre();
    auto const g = geometrie(id);
    cliquer(g.x + g.largeur / 2, g.y + 200);

    struct Etape {
        std::vector<std::string> actions;
        std::string attendu;
    };
    std::vector<Etape> const etapes{
        {{"type", "abc"}, "abc"},
        {{"key", "ctrl+a", "key", "ctrl+c", "key", "End", "key", "ctrl+v"}, "abcabc"},
        {{"key", "ctrl+z"}, "abc"},
        {{"key", "ctrl+shift+z"}, "abcabc"},
        {{"key", "ctrl+a", "key", "ctrl+x"}, ""},
    };
    for (auto const& etape : etapes) {
        std::vector<std::string> commande{"xdotool", "windowfocus", "--sync", id};
        commande.insert(commande.end(), etape.actions.begin(), etape.actions.end());
        ASSERT_EQ(outil(commande).code, 0);
        EXPECT_TRUE(attendreQue([&] { return valeur() == etape.attendu; }, 10s))
            << etape.actions.back() << " : « " << valeur() << " » au lieu de « " << etape.attendu << " »";
    }
}

struct CasFermeture {
    char const* nom;
    char const* touches;
};

void PrintTo(CasFermeture const& cas, std::ostream* flux)
{
    *flux << cas.touches;
}

class Fermeture : public Seance, public ::testing::WithParamInterface<CasFermeture> {};

TEST_P(Fermeture, endsTheProgram)
{
    lancer();
    ASSERT_FALSE(fenetre().empty());
    // Settled: its frame has been remembered once.
    ASSERT_TRUE(attendreQue([&] { return std::filesystem::exists(fichierReglages()); }, 10s));
    touches(GetParam().touches);
    auto const fin = attendreFin(20s);
    ASSERT_TRUE(fin.has_value()) << "le programme tourne encore";
    EXPECT_EQ(*fin, 0);
}

INSTANTIATE_TEST_SUITE_P(Raccourcis, Fermeture,
                         ::testing::Values(CasFermeture{"FermerLaFenetre", "ctrl+w"},
                                           CasFermeture{"Quitter", "ctrl+q"}),
                         [](auto const& cas) { return std::string(cas.param.nom); });

TEST_F(Fenetre, opensCentredAt1180By820ThenWhereItWasLeft)
{
    lancer();
    auto id = fenetre();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(attendreQue([&] { return std::filesystem::exists(fichierReglages()); }, 10s));
    auto const premiere = geometrie(id);
    EXPECT_EQ(premiere.largeur, 1180);
    EXPECT_GT(premiere.hauteur, 820) << "820 pour la page, plus la barre de menus";
    EXPECT_EQ(premiere.x, (1600 - premiere.largeur) / 2);
    EXPECT_EQ(premiere.y, (1000 - premiere.hauteur) / 2);

    EXPECT_EQ(outil({"xdotool", "windowsize", "--sync", id, "900", "600", "windowmove", "--sync", id, "40", "50"}).code,
              0);
    ASSERT_TRUE(attendreQue(
        [&] {
            std::ifstream flux(fichierReglages());
            auto const lu = json::parse(flux, nullptr, false);
            return !lu.is_discarded() && lu.contains("principale") && lu["principale"].value("largeur", 0) == 900 &&
                   lu["principale"].value("x", 0) == 40;
        },
        10s));
    touches("ctrl+w");
    ASSERT_TRUE(attendreFin(20s).has_value());

    lancer();
    id = fenetre();
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(500ms);
    auto const seconde = geometrie(id);
    EXPECT_EQ(seconde.x, 40);
    EXPECT_EQ(seconde.y, 50);
    EXPECT_EQ(seconde.largeur, 900);
    EXPECT_EQ(seconde.hauteur, 600);
}

TEST_F(Fenetre, showsTheFirstPageOnScreen)
{
    lancer();
    auto const id = fenetre();
    ASSERT_FALSE(id.empty());
    // The first page says what it loaded once its reply has come.
    std::this_thread::sleep_for(4s);
    auto const image = path(TESSANE_SORTIES) / "premiere-page.png";
    std::filesystem::create_directories(image.parent_path());
    // import can fail on a busy server; a few tries.
    bool const prise = attendreQue([&] { return outil({"import", "-window", "root", image.string()}).code == 0; }, 10s);
    ASSERT_TRUE(prise);
    EXPECT_GT(std::filesystem::file_size(image), 10000U);
}

}  // namespace
}  // namespace tessane::e2e
