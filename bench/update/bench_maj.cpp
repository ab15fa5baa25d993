// The updater: the fingerprint against sha256sum, the whole install against the same work
// done by the usual command-line tools, and the install's peak memory.

#include "bench/ratios.hpp"
#include "bench/update/atelier.hpp"
#include "bench/update/memoire.hpp"
#include "common/empreinte.hpp"
#include "update/manifeste.hpp"
#include "update/outils.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits.h>
#include <unistd.h>
#include <vector>

namespace tessane::banc {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t TAILLE_EMPREINTE = 300 * MIO;
constexpr std::uint64_t LEST_INSTALLATION = 100 * MIO;
// Near the largest package a manifest may announce (300 Mio), the archive's own bytes included.
constexpr std::uint64_t LEST_MEMOIRE = 299 * MIO;

fs::path const& fichierEmpreinte()
{
    static fs::path const fichier = [] {
        auto chemin = Atelier::commun().racine() / "empreinte.bin";
        ecrireAleatoire(chemin, TAILLE_EMPREINTE);
        return chemin;
    }();
    return fichier;
}

// Runs the tool; any other exit than 0 fails the benchmark.
bool executer(benchmark::State& etat, fs::path const& outil, std::vector<std::string> const& arguments)
{
    auto const code = lancerOutil(outil, arguments);
    if (code != 0) etat.SkipWithError((outil.string() + " a échoué (" + std::to_string(code) + ")").c_str());
    return code == 0;
}

void empreinte300Mo(benchmark::State& etat)
{
    auto const& fichier = fichierEmpreinte();
    // Warm page cache, as for the floor.
    benchmark::DoNotOptimize(empreinteFichier(fichier));
    for (auto _ : etat) benchmark::DoNotOptimize(empreinteFichier(fichier));
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(TAILLE_EMPREINTE));
}

void plancherSha256sum300Mo(benchmark::State& etat)
{
    auto const& fichier = fichierEmpreinte();
    if (!executer(etat, "/usr/bin/sha256sum", {fichier.string()})) return;
    for (auto _ : etat) {
        if (!executer(etat, "/usr/bin/sha256sum", {fichier.string()})) break;
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(TAILLE_EMPREINTE));
}

// Each iteration starts from an installed 1.0.0, with the previous one's writes on disk.
void installer100Mo(benchmark::State& etat)
{
    auto& atelier = Atelier::commun();
    auto const& p = atelier.offrir("1.1.0", LEST_INSTALLATION);
    for (auto _ : etat) {
        etat.PauseTiming();
        MiseAJour maj{atelier.preparer("installation")};
        ::sync();
        etat.ResumeTiming();
        try {
            auto const reponse = maj.installer(p.version);
            benchmark::DoNotOptimize(reponse);
        } catch (std::exception const& e) {
            etat.SkipWithError(e.what());
            break;
        }
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(p.taille));
}

// The same work with the usual tools: download with curl, hash, unpack, copy the application.
void plancherInstallation100Mo(benchmark::State& etat)
{
    auto& atelier = Atelier::commun();
    auto const& p = atelier.offrir("1.1.0", LEST_INSTALLATION);
    auto const dossier = atelier.racine() / "plancher";
    auto const zip = (dossier / "paquet.zip").string();
    auto const script =
        "curl -sS --fail --cacert \"$1\" -o \"$3\" \"$2\" && sha256sum \"$3\" >/dev/null && "
        "unzip -q \"$3\" -d \"$4/paquet\" && cp -a \"$4/paquet/Tessane.app\" \"$4/Tessane.app\"";
    std::vector<std::string> const arguments{
        "-c", script,          "plancher", atelier.site().autorite().string(), test::SiteMaj::url(p.chemin),
        zip,  dossier.string()};
    for (auto _ : etat) {
        etat.PauseTiming();
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        ::sync();
        etat.ResumeTiming();
        if (!executer(etat, "/bin/sh", arguments)) break;
    }
    fs::remove_all(dossier);
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(p.taille));
}

struct MesureMemoire {
    double reposMo;
    double picMo;
};

std::vector<MesureMemoire>& mesures()
{
    static std::vector<MesureMemoire> liste;
    return liste;
}

fs::path installeur()
{
    char chemin[PATH_MAX];
    auto const n = ::readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) return "bench_maj_installeur";
    return fs::path(std::string(chemin, static_cast<std::size_t>(n))).parent_path() / "bench_maj_installeur";
}

// The install in a process of its own, which writes its resident memory at rest and its peak.
void memoireInstallation300Mo(benchmark::State& etat)
{
    auto& atelier = Atelier::commun();
    auto const& p = atelier.offrir("1.2.0", LEST_MEMOIRE);
    if (p.taille > static_cast<std::uint64_t>(TAILLE_MAX_PAQUET)) {
        etat.SkipWithError("paquet plus gros que ce qu’un manifeste peut annoncer");
        return;
    }
    for (auto _ : etat) {
        etat.PauseTiming();
        auto const config = atelier.preparer("memoire");
        auto const releve = atelier.racine() / "memoire" / "releve.txt";
        ::sync();
        etat.ResumeTiming();
        auto const code =
            lancerOutil(installeur(), {config.dossierDonnees.string(), config.application.string(),
                                       config.autoriteEnPlus.string(), config.cle, p.version, releve.string()});
        etat.PauseTiming();
        std::ifstream flux(releve);
        MesureMemoire m{};
        if (code != 0 || !(flux >> m.reposMo >> m.picMo)) {
            std::ifstream raison(releve);
            std::string texte;
            std::getline(raison, texte);
            etat.SkipWithError(("installation en échec (" + std::to_string(code) + ") : " + texte).c_str());
            break;
        }
        m.reposMo /= 1024;
        m.picMo /= 1024;
        mesures().push_back(m);
        etat.counters["repos_Mo"] = m.reposMo;
        etat.counters["pic_Mo"] = m.picMo;
        etat.counters["ecart_Mo"] = m.picMo - m.reposMo;
        etat.ResumeTiming();
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(p.taille));
}

BENCHMARK(empreinte300Mo)->Apply(reglerMesure);
BENCHMARK(plancherSha256sum300Mo)->Apply(reglerMesure);
BENCHMARK(installer100Mo)->Apply(reglerMesure);
BENCHMARK(plancherInstallation100Mo)->Apply(reglerMesure);
BENCHMARK(memoireInstallation300Mo)->Apply(reglerMesure)->Iterations(1);

// Fingerprinting at least 0.9 times as fast as the floor.
bool const declares[] = {
    declarer({.libelle = "empreinte d’un fichier de 300 Mo",
              .mesure = "empreinte300Mo",
              .plancher = "plancherSha256sum300Mo",
              .objectif = 1 / 0.9}),
    declarer({.libelle = "installation d’un paquet de 100 Mo",
              .mesure = "installer100Mo",
              .plancher = "plancherInstallation100Mo",
              .objectif = 1.5}),
    declarerRapport(rapporterMemoire),
};

}  // namespace

void rapporterMemoire(std::ostream& sortie)
{
    if (mesures().empty()) return;
    auto const pire = *std::max_element(mesures().begin(), mesures().end(), [](auto const& a, auto const& b) {
        return a.picMo - a.reposMo < b.picMo - b.reposMo;
    });
    auto const ecart = pire.picMo - pire.reposMo;
    char ligne[256];
    std::snprintf(ligne, sizeof ligne,
                  "mémoire de l’installation d’un paquet de 300 Mo : pic %.1f Mo, au repos %.1f Mo, écart %.1f Mo "
                  "(le pire de %zu ; objectif ≤ %.0f Mo, %s)\n",
                  pire.picMo, pire.reposMo, ecart, mesures().size(), ECART_MAX_MO,
                  ecart <= ECART_MAX_MO ? "atteint" : "MANQUÉ");
    sortie << ligne;
}

}  // namespace tessane::banc
