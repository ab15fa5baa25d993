// The updater's benchmarks: the ratios of the shared reporter, then the install's memory.

#include "bench/maj/memoire.hpp"
#include "bench/ratios.hpp"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tessane::banc::RapporteurRatios rapporteur{::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                                         : benchmark::ConsoleReporter::OO_Tabular};
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    tessane::banc::rapporterMemoire(std::cout);
    benchmark::Shutdown();
    return 0;
}
