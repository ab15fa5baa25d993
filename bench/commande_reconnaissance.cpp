/*
 * Builds the tesseract argument list, program name first, for French and English with the LSTM
 * engine (--oem 1).
 */
#include "bench/commande_reconnaissance.hpp"

namespace tessane::banc {

std::vector<std::string> argumentsCommande(std::string const& image, std::string const& sortie)
{
    std::vector<std::string> arguments{"tesseract", image, sortie, "-l", "fra+eng", "--oem", "1"};
    // Each dictionary is switched off with its own "-c name=0" pair; the final tsv config writes
    // the words to sortie.tsv.
    for (auto const* const d : {"load_system_dawg", "load_freq_dawg", "load_punc_dawg", "load_number_dawg",
                                "load_unambig_dawg", "load_bigram_dawg"}) {
        arguments.emplace_back("-c");
        arguments.push_back(std::string(d) + "=0");
    }
    arguments.emplace_back("tsv");
    return arguments;
}

}  // namespace tessane::banc
