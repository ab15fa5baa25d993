// The window's benchmarks: the real bundle, from a copy whose first page is the bench's page
// (banc.html), against floors measured in the same run:
//   start-up to the first reply of the first page, against the engine's own MiniBrowser showing
//   the same page from files (which has no channel and signals at once);
//   round trips on the "stockage" channel, against the engine's bare handler that answers at
//   once in the same kind of web view (banc_fenetre_nue);
//   the memory of all the processes once the first page is there, beside Chromium's.
// Every start is a first start, in a fresh home folder, with a D-Bus session of its own.

#include "bench/ratios.hpp"
#include "bench/window/lanceur.hpp"
#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/guet.hpp"
#include "tests/support/mediane.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace tessane::banc {

namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

constexpr char const* MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
constexpr char const* CHROMIUM = "/usr/bin/chromium";
constexpr char const* SIGNAL = "signal.png";
// Lets late work settle (a browser's extra processes, caches filled after the load) before
// the memory is read.
constexpr auto REPOS_AVANT_MEMOIRE = 1s;

using test::contenu;
using test::poser;

// The scratch folder of the run: a copy of the bundle, the same page as plain files, and the
// home folders, all removed at exit.
class Atelier {
public:
    Atelier()
    {
        std::filesystem::copy(TESSANE_PAQUET, paquet(), std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(pagesFichiers());
        modele_ = contenu(TESSANE_PAGE_BANC);
        for (auto const& dossier : {pagesTessane(), pagesFichiers()}) poser(dossier / SIGNAL, "");
    }
    Atelier(Atelier const&) = delete;
    Atelier& operator=(Atelier const&) = delete;

    [[nodiscard]] path paquet() const { return racine_ / "Tessane.app"; }
    [[nodiscard]] path pagesTessane() const { return paquet() / "ressources" / "app"; }
    [[nodiscard]] path pagesFichiers() const { return racine_ / "pages"; }
    [[nodiscard]] path maison() const { return racine_ / "maison"; }
    [[nodiscard]] std::string adresseFichiers() const { return "file://" + (pagesFichiers() / "index.html").string(); }

    void poserPage(std::string const& mode) const
    {
        auto page = modele_;
        page.replace(page.find("@MODE@"), 6, mode);
        poser(pagesTessane() / "index.html", page);
        poser(pagesFichiers() / "index.html", page);
    }

private:
    test::DossierTemporaire dossier_{"tessane-banc"};
    path racine_ = dossier_.chemin();
    std::string modele_;
};

Atelier& atelier()
{
    static Atelier const a;
    return const_cast<Atelier&>(a);
}

enum class Navigateur { tessane, minibrowser, chromium, nu };

std::vector<std::string> commande(Navigateur n)
{
    auto const& a = atelier();
    switch (n) {
    case Navigateur::tessane: return {(a.paquet() / "tessane").string()};
    case Navigateur::minibrowser: return {MINIBROWSER, a.adresseFichiers()};
    case Navigateur::nu: return {TESSANE_FENETRE_NUE, a.adresseFichiers()};
    case Navigateur::chromium: break;
    }
    std::vector<std::string> c{
        CHROMIUM,         "--app=" + a.adresseFichiers(), "--user-data-dir=" + (a.maison() / "chromium").string(),
        "--no-first-run", "--no-default-browser-check",   "--password-store=basic"};
    // Its sandbox refuses to run as root.
    if (::geteuid() == 0) c.emplace_back("--no-sandbox");
    return c;
}

bool pret(benchmark::State& etat, Navigateur n)
{
    if (ecran().empty()) {
        etat.SkipWithError("pas d’écran : Xvfb n’a pas démarré");
        return false;
    }
    if (n == Navigateur::chromium && !std::filesystem::exists(CHROMIUM)) {
        etat.SkipWithError("chromium absent");
        return false;
    }
    return true;
}

// From the start of the process to the signal of the page; then the memory of all its
// processes, as a counter.
void demarrage(benchmark::State& etat, Navigateur n)
{
    if (!pret(etat, n)) return;
    atelier().poserPage("demarrage");
    auto const dossier = n == Navigateur::tessane ? atelier().pagesTessane() : atelier().pagesFichiers();
    double memoire = 0;
    std::string detail;
    for (auto _ : etat) {
        test::Guet guet(dossier, SIGNAL);
        auto const debut = Horloge::now();
        Lancement const lancement(commande(n), atelier().maison());
        if (!guet.attendre(60s)) {
            etat.SkipWithError("la page n’a pas donné son signal en 60 s");
            break;
        }
        etat.SetIterationTime(std::chrono::duration<double>(Horloge::now() - debut).count());
        std::this_thread::sleep_for(REPOS_AVANT_MEMOIRE);
        detail.clear();
        memoire += lancement.memoireMio(&detail);
    }
    etat.SetLabel("Mio : " + detail);
    etat.counters["Pss_Mio"] = benchmark::Counter(memoire, benchmark::Counter::kAvgIterations);
}

bool fini(nlohmann::json const& lu)
{
    return lu.is_object() && lu.value("fini", false);
}

// The page's own timings, in milliseconds: saved through the channel into the data file by
// the program, written to standard output by the bare window (where the session's services
// may write too).
nlohmann::json resultats(Navigateur n, Lancement& lancement)
{
    auto const limite = Horloge::now() + 300s;
    auto const reste = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now()); };
    if (n == Navigateur::nu) {
        while (auto const ligne = lancement.ligne(reste())) {
            if (auto lu = nlohmann::json::parse(*ligne, nullptr, false); fini(lu)) return lu;
        }
        return {};
    }
    auto const donnees = atelier().maison() / ".local/share/Vemo/donnees.json";
    while (reste() > 0ms) {
        if (auto lu = nlohmann::json::parse(contenu(donnees), nullptr, false); fini(lu)) return lu;
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

// One start per iteration; its time is the median of the page's round trips.
void allerRetour(benchmark::State& etat, Navigateur n, std::string const& mode)
{
    if (!pret(etat, n)) return;
    atelier().poserPage(mode);
    for (auto _ : etat) {
        Lancement lancement(commande(n), atelier().maison(), n == Navigateur::nu);
        auto const lu = resultats(n, lancement);
        auto const temps = lu.is_object() ? lu["resultats"].value("temps", nlohmann::json()) : nlohmann::json();
        if (!temps.is_array() || temps.empty()) {
            etat.SkipWithError(("la page n’a pas rendu ses temps : " + lu.dump()).c_str());
            break;
        }
        etat.SetIterationTime(test::mediane(temps.get<std::vector<double>>()) / 1000);
        etat.counters["messages"] = static_cast<double>(temps.size());
    }
}

void regler(benchmark::internal::Benchmark* b, int iterations)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);
}

void demarrage_tessane(benchmark::State& e)
{
    demarrage(e, Navigateur::tessane);
}
void demarrage_minibrowser(benchmark::State& e)
{
    demarrage(e, Navigateur::minibrowser);
}
void demarrage_chromium(benchmark::State& e)
{
    demarrage(e, Navigateur::chromium);
}
BENCHMARK(demarrage_tessane)->Apply([](auto* b) { regler(b, 2); });
BENCHMARK(demarrage_minibrowser)->Apply([](auto* b) { regler(b, 2); });
BENCHMARK(demarrage_chromium)->Apply([](auto* b) { regler(b, 2); });

void allerRetour_tessane(benchmark::State& e)
{
    allerRetour(e, Navigateur::tessane, "petit");
}
void allerRetour_nu(benchmark::State& e)
{
    allerRetour(e, Navigateur::nu, "petit");
}
void mettreFichier20Mo_tessane(benchmark::State& e)
{
    allerRetour(e, Navigateur::tessane, "gros");
}
void echo20Mo_nu(benchmark::State& e)
{
    allerRetour(e, Navigateur::nu, "gros");
}
BENCHMARK(allerRetour_tessane)->Apply([](auto* b) { regler(b, 1); });
BENCHMARK(allerRetour_nu)->Apply([](auto* b) { regler(b, 1); });
BENCHMARK(mettreFichier20Mo_tessane)->Apply([](auto* b) { regler(b, 1); });
BENCHMARK(echo20Mo_nu)->Apply([](auto* b) { regler(b, 1); });

bool const declares[] = {
    declarer({"démarrage jusqu’à la première réponse, contre MiniBrowser", "demarrage_tessane", "demarrage_minibrowser",
              1.2}),
    declarer({"démarrage de Chromium --app, contre MiniBrowser", "demarrage_chromium", "demarrage_minibrowser",
              std::nullopt}),
    declarer({"aller-retour d’un petit message", "allerRetour_tessane", "allerRetour_nu", 1.5}),
    declarer({"mettreFichier de 20 Mo", "mettreFichier20Mo_tessane", "echo20Mo_nu", 1.5}),
    declarer({"mémoire de tous les processus après la première page, contre Chromium", "demarrage_tessane",
              "demarrage_chromium", std::nullopt, "Pss_Mio", "Mio"}),
    declarer({"mémoire de tous les processus après la première page, contre MiniBrowser", "demarrage_tessane",
              "demarrage_minibrowser", std::nullopt, "Pss_Mio", "Mio"}),
};

}  // namespace

}  // namespace tessane::banc
