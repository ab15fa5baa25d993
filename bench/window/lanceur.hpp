#pragma once
// What the window benchmarks need around a browser: an X display, a start in a fresh home
// folder with a D-Bus session of its own, the moment a page's file is opened, and the memory
// of every process the start made.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessane::banc {

using std::filesystem::path;

// The display the windows open on: DISPLAY when there is one, else a private Xvfb, started on
// first use and stopped at exit. Empty when Xvfb could not start.
[[nodiscard]] std::string const& ecran();

// A program started under dbus-run-session in a fresh home folder under `maison`. Its
// environment carries a mark of its own, so that every process it makes is found, even one
// that has left its process group or lost its parent.
class Lancement {
public:
    // `preparer` fills the fresh home folder before the start (e.g. with a data file).
    Lancement(std::vector<std::string> const& arguments, path const& maison, bool garderSortie = false,
              std::function<void(path const&)> const& preparer = {});
    Lancement(Lancement const&) = delete;
    Lancement& operator=(Lancement const&) = delete;
    // Kills every marked process and waits until none is left, so that runs never overlap.
    ~Lancement();

    // The next line of its standard output (without its line break); nothing at its end or
    // when the delay has passed.
    [[nodiscard]] std::optional<std::string> ligne(std::chrono::milliseconds delai);
    // The sum of the proportional set sizes (Pss) of its processes, in MiB, the D-Bus
    // session's own aside; each process's name and MiB in `detail` when given.
    [[nodiscard]] double memoireMio(std::string* detail = nullptr) const;

private:
    [[nodiscard]] std::vector<pid_t> processus() const;

    std::string marque_;
    pid_t pid_ = -1;
    int sortie_ = -1;
    std::string lu_;
};

}  // namespace tessane::banc
