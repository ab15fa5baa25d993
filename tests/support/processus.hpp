#pragma once
// Running a real program from a test: its input given whole, its output collected, its
// environment and limits set in the child only.

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessane::test {

struct Lancement {
    std::vector<std::string> arguments;  // the program first; looked up in PATH
    // Changes to the test's environment: a value sets the variable, nothing removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environnement;
    bool heriter = true;                            // false: the changes above are the child's whole environment
    std::string entree;                             // written to standard input, which is then closed
    std::optional<std::uint64_t> tailleFichierMax;  // RLIMIT_FSIZE in the child, in bytes
    std::chrono::seconds delai{120};                // killed after this long
};

struct Resultat {
    int code = -1;   // exit status, or -1 when ended by a signal
    int signal = 0;  // the signal that ended it, if any
    std::string sortie;
    std::string erreurs;
};

[[nodiscard]] Resultat lancer(Lancement const& lancement);

// The same command, run as the unprivileged user "nobody". Needs root: see TESSANE_EXIGER_ROOT.
[[nodiscard]] std::vector<std::string> commeNobody(std::vector<std::string> arguments);
inline constexpr unsigned UID_NOBODY = 65534;
inline constexpr unsigned GID_NOBODY = 65534;

// The headless driver with its home folder set to `maison` and no XDG data folder, so that
// it keeps its data in maison/.local/share/Vemo.
[[nodiscard]] Lancement lancementPont(std::filesystem::path const& maison, std::vector<nlohmann::json> const& requetes);
// One request line per message body, with ids 1, 2, …
[[nodiscard]] std::vector<nlohmann::json> requetes(std::vector<nlohmann::json> const& corps);
// The reply lines, parsed; a line that is not JSON fails the test.
[[nodiscard]] std::vector<nlohmann::json> reponses(Resultat const& resultat);

}  // namespace tessane::test
