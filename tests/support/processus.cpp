#include "tests/support/processus.hpp"

#include "tests/support/demarrage.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tessane::test {

namespace {

std::vector<std::string> environnement(Lancement const& lancement)
{
    if (lancement.heriter) return environnementModifie(lancement.environnement);
    std::vector<std::string> variables;
    for (auto const& [nom, valeur] : lancement.environnement) {
        if (valeur) variables.push_back(nom + "=" + *valeur);
    }
    return variables;
}

}  // namespace

Resultat lancer(Lancement const& lancement)
{
    // A child that stops reading must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int tubes[3][2];
    for (auto& t : tubes) {
        if (::pipe2(t, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    }
    Demarrage d;
    d.arguments = lancement.arguments;
    d.environnement = environnement(lancement);
    d.entree = tubes[0][0];
    d.sortie = tubes[1][1];
    d.erreurs = tubes[2][1];
    d.groupe = false;
    d.tailleFichierMax = lancement.tailleFichierMax;
    pid_t const pid = demarrer(d);
    ::close(tubes[0][0]);
    ::close(tubes[1][1]);
    ::close(tubes[2][1]);
    int entree = tubes[0][1];
    ::fcntl(entree, F_SETFL, O_NONBLOCK);

    Resultat resultat;
    std::string_view reste = lancement.entree;
    if (reste.empty()) {
        ::close(entree);
        entree = -1;
    }
    int flux[2] = {tubes[1][0], tubes[2][0]};
    std::string* cibles[2] = {&resultat.sortie, &resultat.erreurs};
    auto const limite = std::chrono::steady_clock::now() + lancement.delai;
    bool tue = false;
    while (flux[0] >= 0 || flux[1] >= 0) {
        pollfd attente[3] = {{.fd = flux[0], .events = POLLIN, .revents = 0},
                             {.fd = flux[1], .events = POLLIN, .revents = 0},
                             {.fd = entree, .events = POLLOUT, .revents = 0}};
        int const r = ::poll(attente, 3, 200);
        if (r < 0 && errno != EINTR) break;
        if (!tue && std::chrono::steady_clock::now() > limite) {
            ADD_FAILURE() << "le programme " << lancement.arguments.front() << " ne s’est pas terminé à temps";
            ::kill(pid, SIGKILL);
            tue = true;
        }
        for (int i = 0; i < 2; ++i) {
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
            auto const n = ::write(entree, reste.data(), std::min<std::size_t>(reste.size(), 65536));
            if (n > 0) reste.remove_prefix(static_cast<std::size_t>(n));
            if (reste.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(entree);
                entree = -1;
            }
        }
    }
    if (entree >= 0) ::close(entree);
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(statut)) resultat.code = WEXITSTATUS(statut);
    if (WIFSIGNALED(statut)) resultat.signal = WTERMSIG(statut);
    return resultat;
}

std::vector<std::string> commeNobody(std::vector<std::string> arguments)
{
    std::vector<std::string> avec{"setpriv", "--reuid=" + std::to_string(UID_NOBODY),
                                  "--regid=" + std::to_string(GID_NOBODY), "--clear-groups"};
    avec.insert(avec.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return avec;
}

Lancement lancementPont(std::filesystem::path const& maison, std::vector<nlohmann::json> const& lignes)
{
    Lancement l;
    l.arguments = {TESSANE_PONT};
    l.environnement = {{"HOME", maison.string()}, {"XDG_DATA_HOME", std::nullopt}};
    for (auto const& ligne : lignes) l.entree += ligne.dump() + "\n";
    return l;
}

std::vector<nlohmann::json> requetes(std::vector<nlohmann::json> const& corps)
{
    std::vector<nlohmann::json> lignes;
    for (std::size_t i = 0; i < corps.size(); ++i) lignes.push_back({{"id", i + 1}, {"corps", corps[i]}});
    return lignes;
}

std::vector<nlohmann::json> reponses(Resultat const& resultat)
{
    std::vector<nlohmann::json> lignes;
    std::istringstream flux{resultat.sortie};
    std::string ligne;
    while (std::getline(flux, ligne)) {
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
