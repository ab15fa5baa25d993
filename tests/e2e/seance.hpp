#pragma once
// Runs the real program from a test copy of its bundle, under a private X server, with its
// own D-Bus session and a temporary home folder, and looks at what it leaves behind.

#include "tests/support/dossier_temporaire.hpp"
#include "tests/support/fichiers.hpp"
#include "tests/support/processus.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessane::e2e {

using namespace std::chrono_literals;
using std::filesystem::path;

using test::contenu;
using test::poser;

// The private X server of this test program (started on first use, stopped at exit): ":N".
[[nodiscard]] std::string const& affichage();

// A started program in a process group of its own; the whole group is killed if the program
// is still running when this object goes.
class Processus {
public:
    Processus(std::vector<std::string> const& arguments, std::vector<std::string> const& environnement,
              path const& journal);
    Processus(Processus const&) = delete;
    Processus& operator=(Processus const&) = delete;
    ~Processus();

    // Its exit status, once it has ended within the delay (-1 when a signal ended it).
    [[nodiscard]] std::optional<int> attendreFin(std::chrono::milliseconds delai);
    [[nodiscard]] pid_t pid() const noexcept { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> fin_;
};

// Waits until the condition holds; whether it did within the delay.
[[nodiscard]] bool attendreQue(std::function<bool()> const& condition, std::chrono::milliseconds delai);

struct Geometrie {
    int x = 0, y = 0, largeur = 0, hauteur = 0;
};

class Seance : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies tests/e2e/pages/<scenario> over the copy's pages, with the shared helpers.
    void installerPages(std::string const& scenario);
    // Registers a recording handler for these types as the desktop's default: every address
    // it receives is appended to adressesRecues().
    void installerEnregistreur(std::vector<std::string> const& types);
    [[nodiscard]] std::vector<std::string> adressesRecues() const;

    void lancer();
    // Starts the program on a session bus of the test's own that outlives it, so that a
    // program it starts in turn (the relaunch after an update) finds the bus still there.
    void lancerSurBusDurable();
    // The "resultats" the scenario page saved with {"fini": true}.
    [[nodiscard]] nlohmann::json attendreResultats(std::chrono::milliseconds delai = 60s);
    [[nodiscard]] std::optional<std::string> donnees() const;
    void poserDonnees(std::string const& texte) const;

    // The main window, once it is shown; its id for xdotool.
    [[nodiscard]] std::string fenetre(std::chrono::milliseconds delai = 30s) const;
    [[nodiscard]] Geometrie geometrie(std::string const& fenetre) const;
    // The visible windows but this one (the panels, beside the main window).
    [[nodiscard]] std::vector<std::string> autresFenetres(std::string const& sauf) const;
    void touches(std::string const& combinaison) const;
    void cliquer(int x, int y) const;
    // Runs a command in the program's environment to its end; its errors go to the test's.
    [[nodiscard]] test::Resultat outil(std::vector<std::string> arguments) const;

    [[nodiscard]] std::optional<int> attendreFin(std::chrono::milliseconds delai)
    {
        return programme_->attendreFin(delai);
    }
    // The web content process of the running program.
    [[nodiscard]] std::optional<pid_t> processusWeb() const;

    [[nodiscard]] std::vector<std::string> environnement() const;
    [[nodiscard]] path const& racine() const { return racine_; }
    [[nodiscard]] path maison() const { return racine_ / "maison"; }
    [[nodiscard]] path paquet() const { return racine_ / "Tessane.app"; }
    [[nodiscard]] path pages() const { return paquet() / "ressources" / "app"; }
    [[nodiscard]] path dossierDonnees() const { return maison() / ".local" / "share" / "Vemo"; }
    [[nodiscard]] path fichierReglages() const { return maison() / ".config" / "Tessane" / "reglages.json"; }

private:
    std::optional<test::DossierTemporaire> dossier_;
    path racine_;
    std::unique_ptr<Processus> bus_;
    std::unique_ptr<Processus> programme_;
};

}  // namespace tessane::e2e
