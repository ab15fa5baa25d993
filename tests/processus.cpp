/*
 * Runs other programs for the tests and talks to them through pipes. `lancer` forks a child with
 * its standard input, output and errors on pipes, an edited environment and an optional file-size
 * limit. It then uses poll to write the input and read both outputs until both are closed, killing
 * the child once its deadline passes. Finally it reports the exit code or the killing signal. The
 * driver helpers build one JSON request per line with ids counted from 1, and parse the output
 * back line by line.
 */
#include "tests/processus.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessane::test {

namespace {

// Copies the inherited environment minus every variable named in `changements`, then appends the
// named ones that have a value. A `nullopt` value thus deletes the variable. For example, HOME=/x
// with XDG_DATA_HOME=nullopt removes both and adds back only HOME=/x.
std::vector<std::string> environnementModifie(
    std::vector<std::pair<std::string, std::optional<std::string>>> const& changements)
{
    std::vector<std::string> resultat;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view const ligne{*e};
        // A line with no '=' gives npos to `find`, so the whole line is taken as the name.
        auto const nom = ligne.substr(0, ligne.find('='));
        bool const change = std::any_of(changements.begin(), changements.end(),
                                        [&](auto const& c) { return c.first == nom; });
        if (!change) resultat.emplace_back(ligne);
    }
    for (auto const& [nom, valeur] : changements) {
        if (valeur) resultat.push_back(nom + "=" + *valeur);
    }
    return resultat;
}

// The pointers point into the strings' own buffers, so they are valid only while `textes` lives
// unchanged. The final nullptr is the terminator that exec expects.
std::vector<char*> pointeurs(std::vector<std::string>& textes)
{
    std::vector<char*> p;
    for (auto& t : textes) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Only async-signal-safe calls between fork and exec: the test process may have threads.
[[noreturn]] void enfant(int entree, int sortie, int erreurs, Lancement const& l, char* const* argv,
                         char* const* envp)
{
    ::dup2(entree, 0);
    ::dup2(sortie, 1);
    ::dup2(erreurs, 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    // The soft and hard limits are set alike. Because SIGXFSZ was reset to its default above,
    // writing past the limit kills the child with that signal. Exit code 126 marks a failed
    // setrlimit and 127 a failed exec.
    if (l.tailleFichierMax) {
        rlimit const limite{.rlim_cur = *l.tailleFichierMax, .rlim_max = *l.tailleFichierMax};
        if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) ::_exit(126);
    }
    ::execvpe(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

Resultat lancer(Lancement const& lancement)
{
    // A child that stops reading must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // The copies are made because `pointeurs` needs writable strings. `argv` and `envp` are built
    // before the fork, so the child only makes the calls in `enfant`.
    auto arguments = lancement.arguments;
    auto environnement = environnementModifie(lancement.environnement);
    auto const argv = pointeurs(arguments);
    auto const envp = pointeurs(environnement);

    int tubes[3][2];
    for (auto& t : tubes) {
        // `O_CLOEXEC` keeps the pipe ends out of the executed program. `dup2` does not copy that
        // flag, so descriptors 0 to 2 stay open.
        if (::pipe2(t, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    }
    pid_t const pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) enfant(tubes[0][0], tubes[1][1], tubes[2][1], lancement, argv.data(), envp.data());
    ::close(tubes[0][0]);
    ::close(tubes[1][1]);
    ::close(tubes[2][1]);
    // A non-blocking write returns a partial count or EAGAIN instead of stalling the loop while
    // the child is not reading.
    int entree = tubes[0][1];
    ::fcntl(entree, F_SETFL, O_NONBLOCK);

    Resultat resultat;
    std::string_view reste = lancement.entree;
    // With no input, closing at once lets the child see end of file immediately.
    if (reste.empty()) {
        ::close(entree);
        entree = -1;
    }
    int flux[2] = {tubes[1][0], tubes[2][0]};
    std::string* cibles[2] = {&resultat.sortie, &resultat.erreurs};
    auto const limite = std::chrono::steady_clock::now() + lancement.delai;
    bool tue = false;
    // The loop ends only when both outputs are closed; the input end, if still open, is closed
    // after the loop.
    while (flux[0] >= 0 || flux[1] >= 0) {
        pollfd attente[3] = {{.fd = flux[0], .events = POLLIN, .revents = 0},
                             {.fd = flux[1], .events = POLLIN, .revents = 0},
                             {.fd = entree, .events = POLLOUT, .revents = 0}};
        // The 200 ms timeout lets the deadline be checked even while the child prints nothing.
        // Descriptors set to -1 are ignored by poll.
        int const r = ::poll(attente, 3, 200);
        if (r < 0 && errno != EINTR) break;
        // The kill happens once. The loop keeps reading until the pipes close, so output written
        // before the kill is kept.
        if (!tue && std::chrono::steady_clock::now() > limite) {
            ADD_FAILURE() << "le programme " << lancement.arguments.front() << " ne s’est pas terminé à temps";
            ::kill(pid, SIGKILL);
            tue = true;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are included so that a closed stream is read, returns 0, and
            // gets closed.
            if (flux[i] < 0 || (attente[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char tampon[65536];
            auto const n = ::read(flux[i], tampon, sizeof tampon);
            if (n > 0) {
                cibles[i]->append(tampon, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(flux[i]);
                flux[i] = -1;
            }
        }
        if (entree >= 0 && (attente[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            // At most 64 KiB are written per round, so a 100 000-byte input takes at least two
            // rounds.
            auto const n = ::write(entree, reste.data(), std::min<std::size_t>(reste.size(), 65536));
            if (n > 0) reste.remove_prefix(static_cast<std::size_t>(n));
            // Closes on a finished input or on a real error such as EPIPE. That error is returned
            // instead of a signal because SIGPIPE is ignored.
            if (reste.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(entree);
                entree = -1;
            }
        }
    }
    if (entree >= 0) ::close(entree);
    int statut = 0;
    // `waitpid` is retried after a signal interruption so the child is always reaped.
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    // Only the matching field is set: `code` for a normal exit, `signal` for a killed child.
    if (WIFEXITED(statut)) resultat.code = WEXITSTATUS(statut);
    if (WIFSIGNALED(statut)) resultat.signal = WTERMSIG(statut);
    return resultat;
}

std::vector<std::string> commeNobody(std::vector<std::string> arguments)
{
    // Puts `setpriv` in front so the command runs with nobody's user and group ids and no
    // supplementary groups.
    std::vector<std::string> avec{"setpriv", "--reuid=" + std::to_string(UID_NOBODY),
                                  "--regid=" + std::to_string(GID_NOBODY), "--clear-groups"};
    avec.insert(avec.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return avec;
}

Lancement lancementPont(std::filesystem::path const& maison, std::vector<nlohmann::json> const& lignes)
{
    Lancement l;
    l.arguments = {TESSANE_PONT};
    // The `nullopt` removes XDG_DATA_HOME from the inherited environment rather than setting it.
    l.environnement = {{"HOME", maison.string()}, {"XDG_DATA_HOME", std::nullopt}};
    for (auto const& ligne : lignes) l.entree += ligne.dump() + "\n";
    return l;
}

std::vector<nlohmann::json> requetes(std::vector<nlohmann::json> const& corps)
{
    std::vector<nlohmann::json> lignes;
    // Ids start at 1, so the first body is answered with id 1.
    for (std::size_t i = 0; i < corps.size(); ++i) lignes.push_back({{"id", i + 1}, {"corps", corps[i]}});
    return lignes;
}

std::vector<nlohmann::json> reponses(Resultat const& resultat)
{
    std::vector<nlohmann::json> lignes;
    std::istringstream flux{resultat.sortie};
    std::string ligne;
    while (std::getline(flux, ligne)) {
        // Parsing without exceptions: unreadable lines become a test failure and are skipped, so
        // the result can hold fewer entries than there are output lines.
        auto valeur = nlohmann::json::parse(ligne, nullptr, false);
        if (valeur.is_discarded()) {
            ADD_FAILURE() << "ligne de réponse illisible : " << ligne;
            continue;
        }
        lignes.push_back(std::move(valeur));
    }
    return lignes;
}

}  // namespace tessane::test
