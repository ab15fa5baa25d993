/*
 * Starts a program under dbus-run-session in a wiped home folder, with an isolated environment
 * plus a mark of its own. It finds the start's processes by scanning /proc for that mark and for
 * descendants of the started pid. When asked, it reads the program's standard output line by line
 * through a pipe. It sums each process's Pss from smaps_rollup, and the destructor kills
 * everything it found and waits until none is left. ecran supplies the display from DISPLAY or
 * from a private Xvfb.
 */
#include "bench/window/lanceur.hpp"

#include "tests/support/demarrage.hpp"
#include "tests/support/fichiers.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessane::banc {

namespace {

using namespace std::chrono_literals;

using test::contenu;

std::vector<pid_t> tousLesProcessus()
{
    std::vector<pid_t> pids;
    for (auto const& entree : std::filesystem::directory_iterator("/proc")) {
        auto const nom = entree.path().filename().string();
        // Only all-digit names are processes; entries such as self or sys are skipped.
        if (nom.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(nom));
    }
    return pids;
}

std::string nomDe(pid_t pid)
{
    auto nom = contenu(path("/proc") / std::to_string(pid) / "comm");
    // comm ends with a line break, which is dropped so that the names compare equal in memoireMio.
    if (!nom.empty() && nom.back() == '\n') nom.pop_back();
    return nom;
}

// Neither gone nor a zombie.
bool vivant(pid_t pid)
{
    auto const stat = contenu(path("/proc") / std::to_string(pid) / "stat");
    // The state follows the last ')', because the command name in parentheses may itself hold one;
    // in "12 (a) b) Z 1", ferme+2 lands on 'Z'. A process that has gone reads as empty and counts
    // as not alive.
    auto const ferme = stat.rfind(')');
    return ferme != std::string::npos && ferme + 2 < stat.size() && stat[ferme + 2] != 'Z';
}

// Pss of a process in KiB, from its rollup; 0 once it has gone.
long pssKio(pid_t pid)
{
    // A process that has gone gives an empty stream, hence 0.
    std::istringstream flux(contenu(path("/proc") / std::to_string(pid) / "smaps_rollup"));
    for (std::string ligne; std::getline(flux, ligne);) {
        if (ligne.starts_with("Pss:")) return std::atol(ligne.c_str() + 4);
    }
    return 0;
}

}  // namespace

std::string const& ecran()
{
    // Computed once per process; the static Xvfb lives until exit, so every later start reuses the
    // same display.
    static std::string const affichage = [] {
        if (char const* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') return std::string(d);
        static test::Xvfb const serveur;
        return serveur.affichage();
    }();
    return affichage;
}

Lancement::Lancement(std::vector<std::string> const& arguments, path const& maison, bool garderSortie,
                     std::function<void(path const&)> const& preparer)
{
    static std::atomic<int> compteur{0};
    // The pid keeps marks apart between benchmark processes, and the counter keeps them apart
    // between starts in one process, e.g. "TESSANE_BANC_MARQUE=4321-3".
    marque_ = "TESSANE_BANC_MARQUE=" + std::to_string(::getpid()) + "-" + std::to_string(++compteur);
    // Wiping the folder makes every start a first start, with no state left by the previous run.
    std::filesystem::remove_all(maison);
    test::creerMaison(maison, maison / "run");
    if (preparer) preparer(maison);
    auto environnement = test::environnementIsole(maison, maison / "run", ecran());
    environnement.push_back(marque_);
    std::vector<std::string> commande{"dbus-run-session", "--"};
    commande.insert(commande.end(), arguments.begin(), arguments.end());
    int tube[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's own descriptors from crossing exec. Without garderSortie, tube[1]
    // stays -1 and is passed as sortie.
    if (garderSortie && ::pipe2(tube, O_CLOEXEC) != 0) throw std::runtime_error("pipe impossible");
    test::Demarrage d;
    d.arguments = commande;
    d.environnement = environnement;
    d.sortie = tube[1];
    pid_ = test::demarrer(d);
    // The parent's write end is closed so that read returns end-of-file once the program's copies
    // close; otherwise ligne could only end by its delay.
    if (garderSortie) {
        ::close(tube[1]);
        sortie_ = tube[0];
    }
}

Lancement::~Lancement()
{
    // Found before the start ends: its descendants lose their parent then.
    auto const tous = processus();
    ::kill(-pid_, SIGKILL);
    // Processes that left the group are killed one by one as well.
    for (pid_t p : tous) ::kill(p, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The loop waits at most about 5 s (100 tries of 50 ms). On each try it kills both the
    // processes still found by mark or parent and those of the first list that are still alive and
    // not zombies.
    for (int essai = 0; essai < 100; ++essai) {
        auto restants = processus();
        std::copy_if(tous.begin(), tous.end(), std::back_inserter(restants), vivant);
        if (restants.empty()) break;
        for (pid_t p : restants) ::kill(p, SIGKILL);
        std::this_thread::sleep_for(50ms);
    }
    if (sortie_ >= 0) ::close(sortie_);
}

// The marked processes, and the descendants of the start: a browser that rewrites its
// process title (Chromium) hides its environment.
std::vector<pid_t> Lancement::processus() const
{
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
    std::vector<pid_t> trouves;
    for (pid_t pid : tousLesProcessus()) {
        auto const dossier = path("/proc") / std::to_string(pid);
        auto const stat = contenu(dossier / "stat");
        if (auto const ferme = stat.rfind(')'); ferme != std::string::npos && ferme + 4 < stat.size()) {
            // The parent pid is the fourth field: in "12 (x) S 7 …", ferme+4 points at "7".
            parents.emplace_back(pid, std::atoi(stat.c_str() + ferme + 4));
        }
        auto const environ = contenu(dossier / "environ");
        // The environment is a list of entries ended by NUL. Only an entry equal to the whole mark
        // counts, and an environment that reads as empty matches nothing.
        for (std::size_t debut = 0; debut < environ.size();) {
            auto fin = environ.find('\0', debut);
            if (fin == std::string::npos) fin = environ.size();
            if (environ.compare(debut, fin - debut, marque_) == 0) {
                trouves.push_back(pid);
                break;
            }
            debut = fin + 1;
        }
    }
    // A depth-first walk down from the marked processes and the start. The check against trouves
    // keeps each pid once, so no process is visited twice.
    std::vector<pid_t> aVoir = trouves;
    aVoir.push_back(pid_);
    while (!aVoir.empty()) {
        pid_t const parent = aVoir.back();
        aVoir.pop_back();
        for (auto const& [pid, sonParent] : parents) {
            if (sonParent == parent && std::find(trouves.begin(), trouves.end(), pid) == trouves.end()) {
                trouves.push_back(pid);
                aVoir.push_back(pid);
            }
        }
    }
    return trouves;
}

std::optional<std::string> Lancement::ligne(std::chrono::milliseconds delai)
{
    // One deadline holds for the whole call, however many polls and reads it takes.
    auto const limite = std::chrono::steady_clock::now() + delai;
    for (;;) {
        // A line already buffered is returned before any new read.
        if (auto const fin = lu_.find('\n'); fin != std::string::npos) {
            auto texte = lu_.substr(0, fin);
            lu_.erase(0, fin + 1);
            return texte;
        }
        auto const reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (reste <= 0ms) return std::nullopt;
        pollfd attente{.fd = sortie_, .events = POLLIN, .revents = 0};
        // A timeout or an interrupted poll loops back, and the deadline is checked again.
        if (::poll(&attente, 1, static_cast<int>(reste.count())) <= 0) continue;
        char tampon[65536];
        auto const n = ::read(sortie_, tampon, sizeof tampon);
        // Zero means every writer has closed. A last piece without a line break stays in lu_ and
        // is never returned.
        if (n <= 0) return std::nullopt;
        lu_.append(tampon, static_cast<std::size_t>(n));
    }
}

double Lancement::memoireMio(std::string* detail) const
{
    // The sum is kept in KiB and divided once at the end: processes of 102400, 51200 and 51200 KiB
    // give 200 MiB. The per-process detail is truncated, so 1500 KiB shows as 1.
    long total = 0;
    for (pid_t pid : processus()) {
        // comm is cut by the kernel to 15 characters, which is why dbus-run-session is matched as
        // "dbus-run-sessio".
        auto const nom = nomDe(pid);
        // The session bus and the accessibility registry it starts for the engine are the
        // session's, not the browser's.
        if (nom == "dbus-run-sessio" || nom == "dbus-daemon" || nom.starts_with("at-spi")) continue;
        long const kio = pssKio(pid);
        total += kio;
        if (detail != nullptr) *detail += (detail->empty() ? "" : ", ") + nom + " " + std::to_string(kio / 1024);
    }
    return static_cast<double>(total) / 1024.0;
}

}  // namespace tessane::banc
