// The bookkeeping page with 10,000 entries, in the real program under Xvfb: opening the
// journal and filtering it (goal: under 100 ms each), and a save of that data through the
// page's save path against `enregistrer` of the same text alone (goal: within 1.5×). One start
// of the program gives all the timings; the page measures them itself (mesure.js, appended to
// its start script in a copy of the bundle) and hands them back as its data text.

#include "bench/ratios.hpp"
#include "bench/window/lanceur.hpp"
#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/mediane.hpp"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace tessane::banc {

namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;
using nlohmann::json;

constexpr int ECRITURES = 10000;
constexpr double LIMITE_MS = 100;

std::string numero(int n)
{
    std::ostringstream s;
    s << std::setw(6) << std::setfill('0') << n;
    return s.str();
}

// A year of a small trading company: purchases with VAT, sales, payments, in date order.
json donnees()
{
    struct Modele {
        char const* journal;
        char const* libelle;
        char const* charge;
        char const* tiers;
    };
    static constexpr Modele modeles[] = {
        {"AC", "Papeterie Martin", "606400", "401000"}, {"AC", "Loyer SCI Les Tilleuls", "613200", "401000"},
        {"AC", "Électricité", "606100", "401000"},      {"VE", "Vente atelier", "706000", "411000"},
        {"BQ", "Règlement client", "411000", "512000"}, {"AC", "Carburant", "606100", "401000"},
    };
    json ecritures = json::array();
    for (int i = 0; i < ECRITURES; ++i) {
        auto const& m = modeles[static_cast<std::size_t>(i) % std::size(modeles)];
        auto const jour = i * 365 / ECRITURES;
        auto const mois = std::min(12, jour / 31 + 1);
        std::ostringstream date;
        date << "2025-" << std::setw(2) << std::setfill('0') << mois << "-" << std::setw(2) << std::setfill('0')
             << (jour % 28 + 1);
        long const ht = 1250 + (i * 7919L) % 250000;
        long const tva = ht / 5;
        json lignes;
        if (std::string_view(m.journal) == "AC") {
            lignes = {{{"compte", m.charge}, {"debit", ht}},
                      {{"compte", "445660"}, {"debit", tva}},
                      {{"compte", m.tiers}, {"credit", ht + tva}}};
        } else if (std::string_view(m.journal) == "VE") {
            lignes = {{{"compte", m.tiers}, {"debit", ht + tva}},
                      {{"compte", "445710"}, {"credit", tva}},
                      {{"compte", m.charge}, {"credit", ht}}};
        } else {
            lignes = {{{"compte", m.tiers}, {"debit", ht}}, {{"compte", m.charge}, {"credit", ht}}};
        }
        ecritures.push_back({{"id", "e-" + std::to_string(i + 1)},
                             {"nature", "libre"},
                             {"journal", m.journal},
                             {"date", date.str()},
                             {"libelle", std::string(m.libelle) + " " + std::to_string(i % 97)},
                             {"piece", {{"ref", "F-" + std::to_string(1000 + i)}, {"date", date.str()}}},
                             {"numero", numero(i + 1)},
                             {"validation", date.str()},
                             {"lignes", lignes}});
    }
    json comptes = {{"401000", "Fournisseurs"},
                    {"411000", "Clients"},
                    {"445660", "TVA déductible"},
                    {"445710", "TVA collectée"},
                    {"512000", "Banque"},
                    {"606100", "Fournitures non stockables"},
                    {"606400", "Fournitures administratives"},
                    {"613200", "Locations immobilières"},
                    {"706000", "Prestations de services"}};
    json journaux = {
        {"AC", "Achats"}, {"VE", "Ventes"}, {"BQ", "Banque"}, {"CA", "Caisse"}, {"OD", "Opérations diverses"}};
    json entreprise = {{"id", "e1"},         {"nom", "Atelier Martin"},        {"siren", "552120222"},
                       {"regime", "reel"},   {"tva", "reel-normal"},           {"journaux", journaux},
                       {"comptes", comptes}, {"prochainNumero", ECRITURES + 1}};
    entreprise["exercices"] = json::array({{{"debut", "2025-01-01"}, {"cloture", "2025-12-31"}}});
    entreprise["ecritures"] = std::move(ecritures);
    entreprise["documents"] = json::array();
    entreprise["fournisseurs"] = json::object();
    json doc = {{"version", 3}, {"courante", "e1"}};
    doc["reglages"] = {{"sauvegardesGardees", 30}, {"derniereSauvegarde", ""}};
    doc["entreprises"] = json::array({std::move(entreprise)});
    return doc;
}

// The page's timings of one start of the program, or its error.
json const& mesures()
{
    static json const lues = [] {
        if (ecran().empty()) return json{{"erreur", "pas d’écran : Xvfb n’a pas démarré"}};
        test::DossierTemporaire const dossier("tessane-banc-page");
        path const& racine = dossier.chemin();
        path const paquet = racine / "Tessane.app";
        std::filesystem::copy(TESSANE_PAQUET, paquet, std::filesystem::copy_options::recursive);
        std::ofstream(paquet / "ressources/app/index.js", std::ios::app) << test::contenu(TESSANE_MESURE_PAGE);
        auto const texte = donnees().dump();
        json resultat{{"erreur", "la page n’a pas rendu ses temps en 300 s"}};
        {
            Lancement const lancement(
                {(paquet / "tessane").string()}, racine / "maison", false,
                [&](path const& maison) { test::poser(maison / ".local/share/Vemo/donnees.json", texte); });
            auto const fichier = racine / "maison/.local/share/Vemo/donnees.json";
            for (auto const limite = Horloge::now() + 300s; Horloge::now() < limite;
                 std::this_thread::sleep_for(50ms)) {
                auto lu = json::parse(test::contenu(fichier), nullptr, false);
                if (lu.is_object() && lu.value("fini", false)) {
                    resultat = lu["resultats"];
                    break;
                }
            }
        }
        return resultat;
    }();
    return lues;
}

// Each benchmark reports the median of one series of the page's timings.
void serie(benchmark::State& etat, char const* nom)
{
    auto const& m = mesures();
    if (!m.contains(nom) || m[nom].empty()) {
        etat.SkipWithError(("la page n’a pas rendu ses temps : " + m.dump()).c_str());
        return;
    }
    auto const temps = m[nom].get<std::vector<double>>();
    for (auto _ : etat) etat.SetIterationTime(test::mediane(temps) / 1000);
    etat.counters["mesures"] = static_cast<double>(temps.size());
    etat.counters["max_ms"] = *std::max_element(temps.begin(), temps.end());
    if (m.contains("octets")) etat.counters["octets"] = m["octets"].get<double>();
}

void regler(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

void journal_ouverture(benchmark::State& e)
{
    serie(e, "ouverture");
}
void journal_filtre(benchmark::State& e)
{
    serie(e, "filtre");
}
void sauvegarde_page(benchmark::State& e)
{
    serie(e, "sauvegarde");
}
void enregistrer_seul(benchmark::State& e)
{
    serie(e, "enregistrer");
}
void serialisation_page(benchmark::State& e)
{
    serie(e, "serialisation");
}
BENCHMARK(journal_ouverture)->Apply(regler);
BENCHMARK(journal_filtre)->Apply(regler);
BENCHMARK(sauvegarde_page)->Apply(regler);
BENCHMARK(enregistrer_seul)->Apply(regler);
BENCHMARK(serialisation_page)->Apply(regler);

// The two timings that have a fixed limit rather than a floor.
void rapport(std::ostream& sortie)
{
    auto const& m = mesures();
    for (auto const& [nom, libelle] :
         std::map<std::string, std::string>{{"ouverture", "ouverture du journal, 10 000 écritures"},
                                            {"filtre", "filtrage du journal, 10 000 écritures"}}) {
        if (!m.contains(nom) || m[nom].empty()) {
            sortie << libelle << " : pas de mesure\n";
            continue;
        }
        auto const temps = m[nom].get<std::vector<double>>();
        auto const pire = *std::max_element(temps.begin(), temps.end());
        // The median judges: on a shared machine a single slow answer says more about the
        // machine than about the page; the worst is shown beside it.
        auto const m50 = test::mediane(temps);
        sortie << libelle << " : médiane " << m50 << " ms (objectif < " << LIMITE_MS << " ms, "
               << (m50 < LIMITE_MS ? "atteint" : "MANQUÉ") << "), pire " << pire << " ms\n";
    }
}

bool const declares[] = {
    declarer({"sauvegarde de 10 000 écritures par la page, contre enregistrer du même texte", "sauvegarde_page",
              "enregistrer_seul", 1.5}),
    declarerRapport(rapport),
};

}  // namespace

}  // namespace tessane::banc
