// The headless driver, run as a real process: its protocol, from input lines to reply lines.

#include "bridge/dispatcher.hpp"
#include "common/base64.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Pont : public BacASable {
protected:
    // Runs the driver on these input lines and returns its parsed replies.
    using Environnement = std::vector<std::pair<std::string, std::optional<std::string>>>;

    std::vector<json> executerTexte(std::string entree, Environnement const& environnement = {})
    {
        auto lancement = lancementPont(maison(), {});
        lancement.entree = std::move(entree);
        lancement.environnement.insert(lancement.environnement.end(), environnement.begin(), environnement.end());
        auto const resultat = lancer(lancement);
        EXPECT_EQ(resultat.code, 0) << resultat.erreurs;
        EXPECT_EQ(resultat.signal, 0);
        auto lignes = reponses(resultat);
        for (auto const& ligne : lignes) {
            // {"id": …, "valeur": …} or {"id": …, "erreur": "…"}, nothing else.
            bool const forme = ligne.is_object() && ligne.size() == 2 && ligne.contains("id") &&
                               (ligne.contains("valeur") || (ligne.contains("erreur") && ligne["erreur"].is_string()));
            EXPECT_TRUE(forme) << ligne.dump();
        }
        return lignes;
    }

    std::vector<json> executer(std::vector<json> const& lignes, Environnement const& environnement = {})
    {
        std::string entree;
        for (auto const& l : lignes) entree += l.dump() + "\n";
        return executerTexte(std::move(entree), environnement);
    }

    [[nodiscard]] fs::path donnees() const { return maison() / ".local" / "share" / "Vemo"; }
};

json reponse(json id, json valeur)
{
    return {{"id", std::move(id)}, {"valeur", std::move(valeur)}};
}

json echec(json id, std::string texte)
{
    return {{"id", std::move(id)}, {"erreur", std::move(texte)}};
}

TEST_F(Pont, answersEachLineInOrderWithItsIdUnchanged)
{
    std::vector<json> lignes;
    std::vector<json> attendues;
    json const ids[] = {1, "deux", -3, "", 5.5, nullptr};
    for (std::size_t i = 0; i < 300; ++i) {
        auto const& id = ids[i % std::size(ids)];
        auto const texte = "version " + std::to_string(i);
        lignes.push_back({{"id", id}, {"corps", {{"op", "enregistrer"}, {"texte", texte}}}});
        attendues.push_back(reponse(id, true));
        lignes.push_back({{"id", id}, {"corps", {{"op", "charger"}}}});
        attendues.push_back(reponse(id, texte));
    }
    EXPECT_EQ(executer(lignes), attendues);
}

// Input is read on one thread while replies are written on another; a burst of quick
// requests is where the two meet.
TEST_F(Pont, burstOfQuickRequestsGetsExactlyOneReplyLineEach)
{
    std::vector<json> lignes;
    std::vector<json> attendues;
    for (int i = 0; i < 3000; ++i) {
        lignes.push_back({{"id", i}, {"corps", {{"op", "imprimer"}}}});
        attendues.push_back(echec(i, "Cette opération a besoin de la fenêtre de Tessane, absente ici."));
    }
    for (int essai = 0; essai < 3; ++essai) {
        auto const r = executer(lignes);
        EXPECT_EQ(r.size(), attendues.size()) << "essai " << essai;
        EXPECT_TRUE(r == attendues) << "essai " << essai;
    }
}

TEST_F(Pont, aLineWithoutIdIsAnsweredWithANullId)
{
    EXPECT_EQ(executer(std::vector<json>{json{{"corps", {{"op", "charger"}}}}}),
              std::vector<json>{reponse(nullptr, nullptr)});
}

struct CasExpediteur {
    char const* quoi;
    json champs;  // added to the request
    bool accepte;
};

void PrintTo(CasExpediteur const& cas, std::ostream* flux)
{
    *flux << cas.quoi;
}

class ExpediteurParDefaut : public Pont, public ::testing::WithParamInterface<CasExpediteur> {};

TEST_P(ExpediteurParDefaut, mainFrameAndPageSchemeAreAssumedUnlessGiven)
{
    json ligne{{"id", 1}, {"corps", {{"op", "charger"}}}};
    ligne.update(GetParam().champs);
    EXPECT_EQ(executer(std::vector<json>{ligne}),
              std::vector<json>{GetParam().accepte ? reponse(1, nullptr) : echec(1, "Demande refusée")});
}

INSTANTIATE_TEST_SUITE_P(Champs, ExpediteurParDefaut,
                         ::testing::Values(CasExpediteur{"rien", json::object(), true},
                                           CasExpediteur{"principalVrai", {{"principal", true}}, true},
                                           CasExpediteur{"principalFaux", {{"principal", false}}, false},
                                           CasExpediteur{"protocoleCompta", {{"protocole", "compta"}}, true},
                                           CasExpediteur{"protocoleHttps", {{"protocole", "https"}}, false},
                                           CasExpediteur{"protocoleMajuscule", {{"protocole", "Compta"}}, false},
                                           CasExpediteur{
                                               "lesDeuxDonnes", {{"principal", true}, {"protocole", "compta"}}, true}),
                         [](auto const& cas) { return std::string(cas.param.quoi); });

TEST_F(Pont, unreadableLinesAreAnsweredAndTheFollowingOnesStillRun)
{
    std::string entree;
    for (auto const* mauvaise : {"pas du json", "[1,2]", "42", "\"charger\"", "{\"id\":1,"}) {
        entree += mauvaise;
        entree += "\n";
    }
    entree += "\n\n";  // blank lines get no reply
    entree += R"({"id":7,"corps":{"op":"enregistrer","texte":"après"}})"
              "\n";
    entree += R"({"id":8})"
              "\n";
    entree += R"({"id":9,"corps":{"op":"Charger"}})";  // the last line needs no line break
    auto const illisible = echec(nullptr, "Ligne illisible : un objet JSON est attendu.");
    EXPECT_EQ(executerTexte(entree),
              (std::vector<json>{illisible, illisible, illisible, illisible, illisible, reponse(7, true),
                                 echec(8, "Demande refusée"), echec(9, "Opération inconnue")}));
}

// Only a flat id is echoed: any other is refused, and its reply carries a null id.
TEST_F(Pont, anIdThatIsNeitherNumberNorTextNorNullIsRefusedWithANullId)
{
    auto const refusee = echec(nullptr, "Ligne illisible : l’id doit être un nombre, un texte ou null.");
    std::vector<json> lignes;
    for (json const& id : {json::object({{"n", 3}}), json::array({4}), json(true), json::object()}) {
        lignes.push_back({{"id", id}, {"corps", {{"op", "charger"}}}});
    }
    lignes.push_back({{"id", 6}, {"corps", {{"op", "charger"}}}});
    EXPECT_EQ(executer(lignes), (std::vector<json>{refusee, refusee, refusee, refusee, reponse(6, nullptr)}));
}

// Lines nested far deeper than any stack allows recursion for, written as text since a
// json value that deep could not itself be copied or dumped here.
std::string imbrique(std::size_t profondeur, std::string_view coeur = "1")
{
    return std::string(profondeur, '[') + std::string(coeur) + std::string(profondeur, ']');
}

TEST_F(Pont, survivesLinesNestedAsDeepAsTheyComeAndAnswersEach)
{
    constexpr std::size_t TRES_PROFOND = 100000;
    auto const corpsAuBord = [](std::size_t niveaux) {
        // The body is level 1: its "x" holds the remaining levels.
        return R"({"op":"charger","x":)" + imbrique(niveaux - 1) + "}";
    };
    std::string entree;
    entree += R"({"id":1,"corps":)" + corpsAuBord(PROFONDEUR_MAX) + "}\n";
    entree += R"({"id":2,"corps":)" + corpsAuBord(PROFONDEUR_MAX + 1) + "}\n";
    entree += R"({"id":3,"corps":)" + corpsAuBord(TRES_PROFOND) + "}\n";
    entree += R"({"id":4,"corps":)" + imbrique(TRES_PROFOND) + "}\n";
    entree += R"({"id":)" + imbrique(TRES_PROFOND) +
              R"(,"corps":{"op":"charger"}})"
              "\n";
    entree += R"({"id":6,"corps":{"op":"charger"},"autre":)" + imbrique(TRES_PROFOND) + "}\n";
    entree += imbrique(TRES_PROFOND) + "\n";
    entree += std::string(TRES_PROFOND, '[') + "\n";  // never closed
    entree += R"({"id":9,"corps":{"op":"charger"}})"
              "\n";
    auto const illisible = echec(nullptr, "Ligne illisible : un objet JSON est attendu.");
    EXPECT_EQ(executerTexte(entree),
              (std::vector<json>{reponse(1, nullptr), echec(2, "Demande refusée"), echec(3, "Demande refusée"),
                                 echec(4, "Demande refusée"),
                                 echec(nullptr, "Ligne illisible : l’id doit être un nombre, un texte ou null."),
                                 reponse(6, nullptr), illisible, illisible, reponse(9, nullptr)}));
}

TEST_F(Pont, endsAtOnceOnEmptyInput)
{
    EXPECT_TRUE(executerTexte(std::string{}).empty());
}

TEST_F(Pont, operationsThatNeedTheWindowSayItIsAbsent)
{
    std::string const absente = "Cette opération a besoin de la fenêtre de Tessane, absente ici.";
    EXPECT_EQ(executer(requetes({{{"op", "secoursChoisir"}},
                                 {{"op", "telecharger"}, {"b64", "Zm9v"}, {"nom", "f.pdf"}},
                                 {{"op", "imprimer"}},
                                 {{"op", "ouvrirDossier"}, {"entreprise", "Dupont"}},
                                 {{"op", "telecharger"}, {"b64", "Zm9v\n"}, {"nom", "f.pdf"}}})),
              (std::vector<json>{echec(1, absente), echec(2, absente), echec(3, absente), echec(4, absente),
                                 echec(5, "Fichier illisible")}));
}

TEST_F(Pont, keepsItsDataInTheUsersDataFolderFromOneRunToTheNext)
{
    executer(requetes({{{"op", "enregistrer"}, {"texte", "gardé"}}}));
    EXPECT_EQ(contenu(donnees() / "donnees.json"), "gardé");
    EXPECT_EQ(executer(requetes({{{"op", "charger"}}})), std::vector<json>{reponse(1, "gardé")});
}

TEST_F(Pont, followsTheXdgDataFolderWhenOneIsSet)
{
    auto const xdg = racine() / "xdg";
    executer(requetes({{{"op", "enregistrer"}, {"texte", "ailleurs"}}}), {{"XDG_DATA_HOME", xdg.string()}});
    EXPECT_EQ(contenu(xdg / "Vemo" / "donnees.json"), "ailleurs");
    EXPECT_FALSE(fs::exists(donnees() / "donnees.json"));
}

TEST_F(Pont, filesInvoicesInTheVisibleFolderItFinds)
{
    json const classer{
        {"op", "classer"}, {"b64", "JVBERg=="}, {"entreprise", "Dupont"}, {"mois", "2024-05"}, {"nom", "facture.pdf"}};
    EXPECT_EQ(executer(requetes({classer})),
              std::vector<json>{reponse(1, "Tessane/Dupont/Factures reçues/2024-05/facture.pdf")});
    EXPECT_EQ(contenu(maison() / "Tessane/Dupont/Factures reçues/2024-05/facture.pdf"), "%PDF");

    fs::create_directories(maison() / "Vemo");
    EXPECT_EQ(executer(requetes({classer})),
              std::vector<json>{reponse(1, "Vemo/Dupont/Factures reçues/2024-05/facture.pdf")});
    EXPECT_EQ(contenu(maison() / "Vemo/Dupont/Factures reçues/2024-05/facture.pdf"), "%PDF");
}

TEST_F(Pont, carriesLargeDocumentsWholeOnOneLine)
{
    std::string document(3 << 20, '\0');
    for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<char>((i * 7919) >> 3);
    auto const b64 = encoderBase64(document);
    auto const r = executer(requetes({{{"op", "mettreFichier"}, {"b64", b64}, {"id", "gros"}, {"nom", "g.bin"}},
                                      {{"op", "lireFichier"}, {"id", "gros"}}}));
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0], reponse(1, true));
    EXPECT_EQ(r[1]["valeur"]["b64"], b64);
    EXPECT_EQ(contenu(donnees() / "fichiers" / "gros"), document);
}

}  // namespace
}  // namespace tessane::test
