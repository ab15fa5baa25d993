#include "tests/support/demarrage.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessane::test {

namespace {

std::vector<char*> pointeurs(std::vector<std::string> const& textes)
{
    std::vector<char*> p;
    p.reserve(textes.size() + 1);
    for (auto const& t : textes) p.push_back(const_cast<char*>(t.c_str()));
    p.push_back(nullptr);
    return p;
}

// Only async-signal-safe calls between fork and exec: the calling process may have threads.
[[noreturn]] void enfant(Demarrage const& d, char* const* argv, char* const* envp)
{
    if (d.finAvecParent) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (d.groupe) ::setpgid(0, 0);
    int const vide = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ::dup2(d.entree >= 0 ? d.entree : vide, 0);
    ::dup2(d.sortie >= 0 ? d.sortie : vide, 1);
    ::dup2(d.erreurs >= 0 ? d.erreurs : vide, 2);
    // A test that ignores SIGPIPE or SIGXFSZ must not pass that on.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (d.tailleFichierMax) {
        rlimit const limite{.rlim_cur = *d.tailleFichierMax, .rlim_max = *d.tailleFichierMax};
        if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) ::_exit(126);
    }
    ::execvpe(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

pid_t demarrer(Demarrage const& demarrage)
{
    // Built before the fork: the child may only make async-signal-safe calls.
    auto const args = pointeurs(demarrage.arguments);
    auto const env = pointeurs(demarrage.environnement);
    pid_t const pid = ::fork();
    if (pid == 0) enfant(demarrage, args.data(), env.data());
    if (pid < 0) throw std::runtime_error("fork impossible");
    return pid;
}

int attendreFin(pid_t pid)
{
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

std::vector<std::string> environnementModifie(
    std::vector<std::pair<std::string, std::optional<std::string>>> const& changements)
{
    std::vector<std::string> resultat;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view const ligne{*e};
        auto const nom = ligne.substr(0, ligne.find('='));
        bool const change =
            std::any_of(changements.begin(), changements.end(), [&](auto const& c) { return c.first == nom; });
        if (!change) resultat.emplace_back(ligne);
    }
    for (auto const& [nom, valeur] : changements) {
        if (valeur) resultat.push_back(nom + "=" + *valeur);
    }
    return resultat;
}

Xvfb::Xvfb()
{
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) return;
    // The display number comes back on the pipe, whose writing end must stay open across exec.
    ::fcntl(tube[1], F_SETFD, 0);
    try {
        Demarrage d;
        d.arguments = {"Xvfb", "-displayfd", std::to_string(tube[1]), "-screen", "0", "1600x1000x24", "-nolisten",
                       "tcp",  "-noreset"};
        d.environnement = {"PATH=/usr/bin:/bin"};
        pid_ = demarrer(d);
    } catch (std::exception const&) {
        pid_ = -1;
    }
    ::close(tube[1]);
    std::string numero;
    char c = 0;
    while (::read(tube[0], &c, 1) == 1 && c != '\n') numero.push_back(c);
    ::close(tube[0]);
    if (!numero.empty()) affichage_ = ":" + numero;
}

Xvfb::~Xvfb()
{
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

void creerMaison(std::filesystem::path const& maison, std::filesystem::path const& run)
{
    for (auto const* dossier : {".config", ".local/share", ".cache"})
        std::filesystem::create_directories(maison / dossier);
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
}

std::vector<std::string> environnementIsole(std::filesystem::path const& maison, std::filesystem::path const& run,
                                            std::string const& affichage)
{
    return {"PATH=/usr/bin:/bin",
            "HOME=" + maison.string(),
            "XDG_CONFIG_HOME=" + (maison / ".config").string(),
            "XDG_DATA_HOME=" + (maison / ".local" / "share").string(),
            "XDG_CACHE_HOME=" + (maison / ".cache").string(),
            "XDG_RUNTIME_DIR=" + run.string(),
            "DISPLAY=" + affichage,
            "GTK_USE_PORTAL=0",
            "NO_AT_BRIDGE=1",
            "LANG=C.UTF-8"};
}

}  // namespace tessane::test
