// The benchmarks' entry point: the library's own, with the reporter that prints the ratios.

#include "bench/ratios.hpp"

#include <unistd.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tessane::banc::RapporteurRatios rapporteur{::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                                       : benchmark::ConsoleReporter::OO_Tabular};
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    benchmark::Shutdown();
    return 0;
}
