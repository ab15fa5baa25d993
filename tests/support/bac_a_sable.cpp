#include "tests/support/bac_a_sable.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessane::test {

void BacASable::SetUp()
{
    dossier_.emplace("tessane-test");
    racine_ = dossier_->chemin();
    std::filesystem::create_directories(maison());
    std::filesystem::create_directories(racine_ / "donnees");
}

void BacASable::TearDown()
{
    dossier_.reset();
}

std::vector<std::string> listing(std::filesystem::path const& dossier)
{
    std::vector<std::string> noms;
    std::error_code ec;
    for (auto const& entree : std::filesystem::directory_iterator(dossier, ec))
        noms.push_back(entree.path().filename());
    std::sort(noms.begin(), noms.end());
    return noms;
}

LimiteTailleFichiers::LimiteTailleFichiers(rlim_t octets)
{
    ::getrlimit(RLIMIT_FSIZE, &avant_);
    signalAvant_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = avant_;
    limite.rlim_cur = octets;
    ::setrlimit(RLIMIT_FSIZE, &limite);
}

LimiteTailleFichiers::~LimiteTailleFichiers()
{
    ::setrlimit(RLIMIT_FSIZE, &avant_);
    std::signal(SIGXFSZ, signalAvant_);
}

pid_t processusTermine()
{
    pid_t const pid = ::fork();
    if (pid == 0) ::_exit(0);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return pid;
}

std::string enUtilisateurOrdinaire(std::function<std::string()> const& sujet)
{
    int tube[2];
    if (::pipe(tube) != 0) return "tube impossible";
    pid_t const pid = ::fork();
    if (pid == 0) {
        ::close(tube[0]);
        std::string resultat;
        constexpr gid_t PERSONNE = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(PERSONNE) != 0 || ::setuid(PERSONNE) != 0) {
            resultat = "changement d’utilisateur impossible";
        } else {
            try {
                resultat = sujet();
            } catch (std::exception const& e) {
                resultat = e.what();
            }
        }
        auto const ecrit = ::write(tube[1], resultat.data(), resultat.size());
        ::_exit(ecrit == static_cast<ssize_t>(resultat.size()) ? 0 : 1);
    }
    ::close(tube[1]);
    std::string resultat;
    char tampon[512];
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;)
        resultat.append(tampon, static_cast<std::size_t>(n));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return resultat;
}

}  // namespace tessane::test
