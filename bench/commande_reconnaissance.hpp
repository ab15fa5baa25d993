#pragma once
// The recogniser's command as the benchmarks run it beside the reader: the reader's languages
// and settings (LSTM only, no dictionaries), words with their boxes as tsv.

#include <string>
#include <vector>

namespace tessane::banc {

// The command line reading `image` into `sortie`.tsv.
[[nodiscard]] std::vector<std::string> argumentsCommande(std::string const& image, std::string const& sortie);

}  // namespace tessane::banc
