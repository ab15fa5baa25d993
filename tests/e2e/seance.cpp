#include "tests/e2e/seance.hpp"

#include "tests/support/demarrage.hpp"

#include <iostream>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessane::e2e {

std::string const& affichage()
{
    static test::Xvfb const serveur;
    return serveur.affichage();
}

Processus::Processus(std::vector<std::string> const& arguments, std::vector<std::string> const& environnement,
                     path const& journal)
{
    int const fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    test::Demarrage d;
    d.arguments = arguments;
    d.environnement = environnement;
    d.sortie = fd;
    d.erreurs = fd;
    pid_ = test::demarrer(d);
    ::close(fd);
}

Processus::~Processus()
{
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    if (!fin_) ::waitpid(pid_, nullptr, 0);
}

std::optional<int> Processus::attendreFin(std::chrono::milliseconds delai)
{
    auto const limite = std::chrono::steady_clock::now() + delai;
    while (!fin_) {
        int statut = 0;
        if (::waitpid(pid_, &statut, WNOHANG) == pid_) {
            fin_ = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > limite) break;
        std::this_thread::sleep_for(20ms);
    }
    return fin_;
}

bool attendreQue(std::function<bool()> const& condition, std::chrono::milliseconds delai)
{
    auto const limite = std::chrono::steady_clock::now() + delai;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(50ms);
    }
}

void Seance::SetUp()
{
    dossier_.emplace("tessane-e2e");
    racine_ = dossier_->chemin();
    test::creerMaison(maison(), racine_ / "run");
    std::filesystem::copy(TESSANE_PAQUET, paquet(), std::filesystem::copy_options::recursive);
    ASSERT_FALSE(affichage().empty()) << "Xvfb n’a pas démarré";
}

void Seance::TearDown()
{
    programme_.reset();
    bus_.reset();
    if (HasFailure()) {
        std::cerr << "Journal du programme :\n" << contenu(racine_ / "journal.txt") << '\n';
    }
    dossier_.reset();
}

std::vector<std::string> Seance::environnement() const
{
    return test::environnementIsole(maison(), racine_ / "run", affichage());
}

void Seance::installerPages(std::string const& scenario)
{
    auto const options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy(path(TESSANE_PAGES_ESSAI) / scenario, pages(), options);
    std::filesystem::copy(path(TESSANE_PAGES_ESSAI) / "essai.js", pages() / "essai.js", options);
}

void Seance::installerEnregistreur(std::vector<std::string> const& types)
{
    auto const script = racine_ / "enregistreur.sh";
    poser(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (racine_ / "adresses.txt").string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string listeTypes;
    std::string defauts = "[Default Applications]\n";
    for (auto const& t : types) {
        listeTypes += t + ";";
        defauts += t + "=enregistreur.desktop\n";
    }
    poser(maison() / ".local" / "share" / "applications" / "enregistreur.desktop",
          "[Desktop Entry]\nType=Application\nName=Enregistreur\nExec=" + script.string() +
              " %u\nNoDisplay=true\nMimeType=" + listeTypes + "\n");
    poser(maison() / ".config" / "mimeapps.list", defauts);
}

std::vector<std::string> Seance::adressesRecues() const
{
    std::vector<std::string> lignes;
    std::istringstream flux(contenu(racine_ / "adresses.txt"));
    for (std::string l; std::getline(flux, l);) lignes.push_back(l);
    return lignes;
}

void Seance::lancer()
{
    programme_.reset();
    programme_ =
        std::make_unique<Processus>(std::vector<std::string>{"dbus-run-session", "--", (paquet() / "tessane").string()},
                                    environnement(), racine_ / "journal.txt");
}

void Seance::lancerSurBusDurable()
{
    auto const adresse = "unix:path=" + (racine_ / "run" / "bus").string();
    if (!bus_) {
        bus_ = std::make_unique<Processus>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=" + adresse}, environnement(),
            racine_ / "bus.txt");
        ASSERT_TRUE(attendreQue([&] { return std::filesystem::exists(racine_ / "run" / "bus"); }, 10s));
    }
    auto env = environnement();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + adresse);
    programme_.reset();
    programme_ = std::make_unique<Processus>(std::vector<std::string>{(paquet() / "tessane").string()}, env,
                                             racine_ / "journal.txt");
}

std::optional<std::string> Seance::donnees() const
{
    auto const fichier = dossierDonnees() / "donnees.json";
    if (!std::filesystem::exists(fichier)) return std::nullopt;
    return contenu(fichier);
}

void Seance::poserDonnees(std::string const& texte) const
{
    poser(dossierDonnees() / "donnees.json", texte);
}

nlohmann::json Seance::attendreResultats(std::chrono::milliseconds delai)
{
    nlohmann::json resultats;
    bool const vus = attendreQue(
        [&] {
            auto const texte = donnees();
            if (!texte) return false;
            auto const lu = nlohmann::json::parse(*texte, nullptr, false);
            if (!lu.is_object() || !lu.value("fini", false)) return false;
            resultats = lu.at("resultats");
            return true;
        },
        delai);
    EXPECT_TRUE(vus) << "la page d’essai n’a pas enregistré ses résultats ; données : "
                     << donnees().value_or("(aucune)");
    return resultats;
}

test::Resultat Seance::outil(std::vector<std::string> arguments) const
{
    test::Lancement lancement;
    lancement.arguments = std::move(arguments);
    lancement.heriter = false;
    for (auto const& variable : environnement()) {
        auto const egal = variable.find('=');
        lancement.environnement.emplace_back(variable.substr(0, egal), variable.substr(egal + 1));
    }
    auto resultat = test::lancer(lancement);
    std::cerr << resultat.erreurs;
    return resultat;
}

std::string Seance::fenetre(std::chrono::milliseconds delai) const
{
    std::string id;
    static_cast<void>(attendreQue(
        [&] {
            auto const s = outil({"xdotool", "search", "--onlyvisible", "--name", "^Tessane$"});
            std::istringstream flux(s.sortie);
            return static_cast<bool>(std::getline(flux, id)) && !id.empty();
        },
        delai));
    return id;
}

std::vector<std::string> Seance::autresFenetres(std::string const& sauf) const
{
    // A window closing during the search makes it fail (BadWindow); ask again.
    auto recherche = outil({"xdotool", "search", "--onlyvisible", "--name", "."});
    for (int essai = 0; recherche.code != 0 && essai < 20; ++essai) {
        std::this_thread::sleep_for(100ms);
        recherche = outil({"xdotool", "search", "--onlyvisible", "--name", "."});
    }
    std::vector<std::string> ids;
    std::istringstream flux(recherche.sortie);
    for (std::string id; std::getline(flux, id);) {
        if (id != sauf) ids.push_back(id);
    }
    return ids;
}

Geometrie Seance::geometrie(std::string const& id) const
{
    Geometrie g;
    auto const s = outil({"xdotool", "getwindowgeometry", "--shell", id});
    std::istringstream flux(s.sortie);
    for (std::string ligne; std::getline(flux, ligne);) {
        auto const egal = ligne.find('=');
        if (egal == std::string::npos) continue;
        auto const cle = ligne.substr(0, egal);
        int const valeur = std::atoi(ligne.c_str() + egal + 1);
        if (cle == "X") g.x = valeur;
        if (cle == "Y") g.y = valeur;
        if (cle == "WIDTH") g.largeur = valeur;
        if (cle == "HEIGHT") g.hauteur = valeur;
    }
    return g;
}

void Seance::touches(std::string const& combinaison) const
{
    auto const id = fenetre();
    ASSERT_FALSE(id.empty()) << "pas de fenêtre Tessane";
    EXPECT_EQ(outil({"xdotool", "windowfocus", "--sync", id, "key", "--clearmodifiers", combinaison}).code, 0);
}

void Seance::cliquer(int x, int y) const
{
    EXPECT_EQ(outil({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}).code, 0);
}

// The program runs as dbus-run-session → tessane → its web processes: the one whose command
// name is the engine's web process, among the descendants.
std::optional<pid_t> Seance::processusWeb() const
{
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
    std::vector<std::pair<pid_t, std::string>> noms;
    for (auto const& entree : std::filesystem::directory_iterator("/proc")) {
        auto const nom = entree.path().filename().string();
        if (nom.find_first_not_of("0123456789") != std::string::npos) continue;
        auto const stat = contenu(entree.path() / "stat");
        auto const ouvre = stat.find('(');
        auto const ferme = stat.rfind(')');
        if (ouvre == std::string::npos || ferme == std::string::npos) continue;
        std::istringstream reste(stat.substr(ferme + 2));
        char etat = 0;
        pid_t parent = 0;
        reste >> etat >> parent;
        pid_t const pid = std::stoi(nom);
        parents.emplace_back(pid, parent);
        noms.emplace_back(pid, stat.substr(ouvre + 1, ferme - ouvre - 1));
    }
    auto const descend = [&](pid_t pid) {
        for (int profondeur = 0; profondeur < 8 && pid > 1; ++profondeur) {
            if (pid == programme_->pid()) return true;
            auto const p = std::find_if(parents.begin(), parents.end(), [&](auto const& e) { return e.first == pid; });
            if (p == parents.end()) return false;
            pid = p->second;
        }
        return false;
    };
    for (auto const& [pid, nom] : noms) {
        if (nom.starts_with("WebKitWebProces") && descend(pid)) return pid;
    }
    return std::nullopt;
}

}  // namespace tessane::e2e
