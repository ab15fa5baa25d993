#include "update/outils.hpp"

#include "common/erreurs.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessane {

namespace {

class Actions {
public:
    Actions() { ::posix_spawn_file_actions_init(&actions_); }
    Actions(Actions const&) = delete;
    Actions& operator=(Actions const&) = delete;
    ~Actions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

class Attributs {
public:
    Attributs()
    {
        ::posix_spawnattr_init(&attributs_);
        // The tool starts with default signal handling, whatever this process blocks or ignores.
        sigset_t aucun;
        sigset_t tous;
        sigemptyset(&aucun);
        sigfillset(&tous);
        ::posix_spawnattr_setsigmask(&attributs_, &aucun);
        ::posix_spawnattr_setsigdefault(&attributs_, &tous);
        ::posix_spawnattr_setflags(&attributs_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    Attributs(Attributs const&) = delete;
    Attributs& operator=(Attributs const&) = delete;
    ~Attributs() { ::posix_spawnattr_destroy(&attributs_); }
    posix_spawnattr_t const* get() const noexcept { return &attributs_; }

private:
    posix_spawnattr_t attributs_{};
};

}  // namespace

int lancerOutil(std::filesystem::path const& chemin, std::vector<std::string> const& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(chemin.c_str()));
    for (auto const& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Actions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
    Attributs const attributs;
    pid_t pid = 0;
    if (int const e = ::posix_spawn(&pid, chemin.c_str(), actions.get(), attributs.get(), argv.data(), environ);
        e != 0) {
        echecSysteme(Action::ouvrir, chemin, e);
    }
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0) {
        if (errno != EINTR) echecSysteme(Action::ouvrir, chemin, errno);
    }
    if (WIFEXITED(statut)) return WEXITSTATUS(statut);
    return 128 + WTERMSIG(statut);
}

}  // namespace tessane
