#pragma once
// Starting the programs that tests and benchmarks look at: in a process group of their own,
// on a private X server, in a home folder of their own.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessane::test {

// fork and exec in a new process group, standard input from /dev/null; standard output and
// errors to the given descriptors, or to /dev/null for -1.
[[nodiscard]] pid_t demarrer(std::vector<std::string> const& arguments, std::vector<std::string> const& environnement,
                             int sortie, int erreurs);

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
