#include "bench/ratios.hpp"

#include "tests/support/mediane.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

namespace tessane::banc {

namespace {

std::vector<Ratio>& ratios()
{
    static std::vector<Ratio> liste;
    return liste;
}

double secondes(benchmark::BenchmarkReporter::Run const& run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

std::string duree(double s)
{
    char texte[32];
    if (s >= 1)
        std::snprintf(texte, sizeof texte, "%.2f s", s);
    else if (s >= 1e-3)
        std::snprintf(texte, sizeof texte, "%.2f ms", s * 1e3);
    else
        std::snprintf(texte, sizeof texte, "%.1f µs", s * 1e6);
    return texte;
}

}  // namespace

bool declarer(Ratio ratio)
{
    ratios().push_back(std::move(ratio));
    return true;
}

std::vector<void (*)(std::ostream&)>& rapports()
{
    static std::vector<void (*)(std::ostream&)> liste;
    return liste;
}

bool declarerRapport(void (*rapport)(std::ostream& sortie))
{
    rapports().push_back(rapport);
    return true;
}

void RapporteurRatios::ReportRuns(std::vector<Run> const& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (auto const& run : runs) {
        if (run.error_occurred) continue;
        auto const& nom = run.run_name.function_name;
        if (run.run_type == Run::RT_Iteration) {
            repetitions_[nom].push_back(secondes(run));
            for (auto const& [cle, compteur] : run.counters) compteurs_[nom][cle].push_back(compteur.value);
        } else if (run.aggregate_name == "median") {
            medianes_[nom] = secondes(run);
            for (auto const& [cle, compteur] : run.counters) compteursMedians_[nom][cle] = compteur.value;
        }
    }
}

void RapporteurRatios::Finalize()
{
    auto const temps = [&](std::string const& nom) -> std::optional<double> {
        if (auto const m = medianes_.find(nom); m != medianes_.end()) return m->second;
        if (auto const r = repetitions_.find(nom); r != repetitions_.end()) return test::mediane(r->second);
        return std::nullopt;
    };
    auto const compte = [&](std::string const& nom, std::string const& cle) -> std::optional<double> {
        if (auto const m = compteursMedians_.find(nom); m != compteursMedians_.end() && m->second.contains(cle)) {
            return m->second.at(cle);
        }
        if (auto const r = compteurs_.find(nom); r != compteurs_.end() && r->second.contains(cle)) {
            return test::mediane(r->second.at(cle));
        }
        return std::nullopt;
    };
    auto const valeur = [&](Ratio const& ratio, std::string const& nom) {
        return ratio.compteur.empty() ? temps(nom) : compte(nom, ratio.compteur);
    };
    auto const texte = [](Ratio const& ratio, double v) {
        if (ratio.compteur.empty()) return duree(v);
        char t[48];
        std::snprintf(t, sizeof t, "%.1f %s", v, ratio.unite.c_str());
        return std::string(t);
    };
    auto& sortie = GetOutputStream();
    bool entete = false;
    for (auto const& ratio : ratios()) {
        auto const mesure = valeur(ratio, ratio.mesure);
        auto const plancher = valeur(ratio, ratio.plancher);
        if (!mesure || !plancher || *plancher <= 0) continue;  // filtered out of this run
        if (!entete) sortie << "\nRapports au plancher mesuré dans la même exécution (médianes) :\n";
        entete = true;
        auto const r = *mesure / *plancher;
        char objectif[64] = "pour information";
        if (ratio.objectif) {
            std::snprintf(objectif, sizeof objectif, "objectif ≤ %.3g, %s", *ratio.objectif,
                          r <= *ratio.objectif ? "atteint" : "MANQUÉ");
        }
        char ligne[512];
        std::snprintf(ligne, sizeof ligne, "%s : %.2f × le plancher (%s) — %s contre %s\n", ratio.libelle.c_str(), r,
                      objectif, texte(ratio, *mesure).c_str(), texte(ratio, *plancher).c_str());
        sortie << ligne;
    }
    for (auto* const rapport : rapports()) rapport(sortie);
    sortie.flush();
    ConsoleReporter::Finalize();
}

}  // namespace tessane::banc
