#include "bench/ratios.hpp"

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

double mediane(std::vector<double> valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    auto const n = valeurs.size();
    return n % 2 == 1 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
}

std::string duree(double s)
{
    char texte[32];
    if (s >= 1) std::snprintf(texte, sizeof texte, "%.2f s", s);
    else if (s >= 1e-3) std::snprintf(texte, sizeof texte, "%.2f ms", s * 1e3);
    else std::snprintf(texte, sizeof texte, "%.1f µs", s * 1e6);
    return texte;
}

}  // namespace

bool declarer(Ratio ratio)
{
    ratios().push_back(std::move(ratio));
    return true;
}

void RapporteurRatios::ReportRuns(std::vector<Run> const& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (auto const& run : runs) {
        if (run.error_occurred) continue;
        auto const& nom = run.run_name.function_name;
        if (run.run_type == Run::RT_Iteration) repetitions_[nom].push_back(secondes(run));
        else if (run.aggregate_name == "median") medianes_[nom] = secondes(run);
    }
}

void RapporteurRatios::Finalize()
{
    auto const temps = [&](std::string const& nom) -> std::optional<double> {
        if (auto const m = medianes_.find(nom); m != medianes_.end()) return m->second;
        if (auto const r = repetitions_.find(nom); r != repetitions_.end()) return mediane(r->second);
        return std::nullopt;
    };
    auto& sortie = GetOutputStream();
    bool entete = false;
    for (auto const& ratio : ratios()) {
        auto const mesure = temps(ratio.mesure);
        auto const plancher = temps(ratio.plancher);
        if (!mesure || !plancher || *plancher <= 0) continue;  // filtered out of this run
        if (!entete) sortie << "\nRapports au plancher mesuré dans la même exécution (médianes du temps réel) :\n";
        entete = true;
        auto const r = *mesure / *plancher;
        char objectif[64] = "pour information";
        if (ratio.objectif) {
            std::snprintf(objectif, sizeof objectif, "objectif ≤ %.3g, %s", *ratio.objectif,
                          r <= *ratio.objectif ? "atteint" : "MANQUÉ");
        }
        char ligne[512];
        std::snprintf(ligne, sizeof ligne, "%s : %.2f × le plancher (%s) — %s contre %s\n", ratio.libelle.c_str(), r,
                      objectif, duree(*mesure).c_str(), duree(*plancher).c_str());
        sortie << ligne;
    }
    sortie.flush();
    ConsoleReporter::Finalize();
}

}  // namespace tessane::banc
