#pragma once
// Starting the programs that tests and benchmarks look at: in a process group of their own,
// on a private X server, in a home folder of their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tessane::test {

// How to start a program. Standard input, output and errors come from the given descriptors,
// or /dev/null for -1.
struct Demarrage {
    std::vector<std::string> arguments;      // the program first; looked up in PATH
    std::vector<std::string> environnement;  // "NOM=valeur", the child's whole environment
    int entree = -1;
    int sortie = -1;
    int erreurs = -1;
    // In a process group of its own, so that a kill of the group also ends what it started.
    bool groupe = true;
    // Killed when the thread that started it ends, so that nothing outlives a crashed test.
    bool finAvecParent = false;
    std::optional<std::uint64_t> tailleFichierMax;  // RLIMIT_FSIZE in the child, in bytes
};

// fork and exec; the child's signals back to their defaults. Throws when fork fails.
[[nodiscard]] pid_t demarrer(Demarrage const& demarrage);

// Its exit status once it has ended, or -1 when a signal ended it.
[[nodiscard]] int attendreFin(pid_t pid);

// This process's environment with changes: a value sets the variable, nothing removes it.
[[nodiscard]] std::vector<std::string> environnementModifie(
    std::vector<std::pair<std::string, std::optional<std::string>>> const& changements);

// A private Xvfb, stopped with this object.
class Xvfb {
public:
    Xvfb();
    Xvfb(Xvfb const&) = delete;
    Xvfb& operator=(Xvfb const&) = delete;
    ~Xvfb();
    // ":N"; empty when it could not start.
    [[nodiscard]] std::string const& affichage() const noexcept { return affichage_; }

private:
    pid_t pid_ = -1;
    std::string affichage_;
};

// Makes the folders that environment names: `run` private, as a runtime folder must be.
void creerMaison(std::filesystem::path const& maison, std::filesystem::path const& run);
// The environment of a program kept inside `maison`: its XDG folders there, `run` as its
// runtime folder, the display given, no desktop portals and no accessibility bus.
[[nodiscard]] std::vector<std::string> environnementIsole(std::filesystem::path const& maison,
                                                          std::filesystem::path const& run,
                                                          std::string const& affichage);

}  // namespace tessane::test
