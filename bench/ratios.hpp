#pragma once
// Speed goals as ratios: each pairs a measured benchmark with a floor measured in the same
// run, and the reporter prints every ratio once all benchmarks are done.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tessane::banc {

struct Ratio {
    std::string libelle;   // what the line says, e.g. "enregistrer 1 Mo"
    std::string mesure;    // the measured benchmark's name
    std::string plancher;  // the floor's name
    // The largest acceptable measured / floor time; none for a ratio shown to explain another.
    std::optional<double> objectif;
    // When given, the ratio is of this counter of the two benchmarks (in `unite`), not of
    // their times.
    std::string compteur = {};
    std::string unite = {};
};

// Every benchmark here reports the wall-clock time per iteration, in milliseconds: waiting
// for the disk is part of the cost.
inline void reglerMesure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Declares a goal; called at static initialisation, next to the benchmarks it compares.
bool declarer(Ratio ratio);
// Declares a goal that is no ratio of two benchmarks; its lines follow the ratios.
bool declarerRapport(void (*rapport)(std::ostream& sortie));

// The console output, plus the real time of each benchmark (the median over repetitions,
// when there are several) and, at the end, one line per goal.
class RapporteurRatios final : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(std::vector<Run> const& runs) override;
    void Finalize() override;

private:
    std::map<std::string, std::vector<double>> repetitions_;  // seconds per iteration
    std::map<std::string, double> medianes_;                  // from the median aggregate
    // The same for the counters, by benchmark then counter.
    std::map<std::string, std::map<std::string, std::vector<double>>> compteurs_;
    std::map<std::string, std::map<std::string, double>> compteursMedians_;
};

}  // namespace tessane::banc
