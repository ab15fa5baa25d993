#include "tests/demarrage.hpp"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

pid_t demarrer(std::vector<std::string> const& arguments, std::vector<std::string> const& environnement, int sortie,
               int erreurs)
{
    // Built before the fork: the child may only make async-signal-safe calls.
    auto const args = pointeurs(arguments);
    auto const env = pointeurs(environnement);
    pid_t const pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        int const vide = ::open("/dev/null", O_RDWR);
        ::dup2(vide, 0);
        ::dup2(sortie >= 0 ? sortie : vide, 1);
        ::dup2(erreurs >= 0 ? erreurs : vide, 2);
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork impossible");
    return pid;
}

Xvfb::Xvfb()
{
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) return;
    // The display number comes back on the pipe, whose writing end must stay open across exec.
    ::fcntl(tube[1], F_SETFD, 0);
    try {
        pid_ = demarrer({"Xvfb", "-displayfd", std::to_string(tube[1]), "-screen", "0", "1600x1000x24", "-nolisten",
                         "tcp", "-noreset"},
                        {"PATH=/usr/bin:/bin"}, -1, -1);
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
    for (auto const* dossier : {".config", ".local/share", ".cache"}) std::filesystem::create_directories(maison / dossier);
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
