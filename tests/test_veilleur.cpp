#include "tests/support/bac_a_sable.hpp"
#include "tests/support/demarrage.hpp"
#include "update/mise_a_jour.hpp"
#include "update/veilleur.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Veilleur : public BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        // The watcher starts "<bundle>/tessane": here a script that writes down how it was called.
        poser(bundle() / "tessane", "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/lance\"\n");
        fs::permissions(bundle() / "tessane", fs::perms(0755));
    }
    [[nodiscard]] fs::path bundle() const { return racine() / "Mes \"applis\" d'essai $HOME" / "Tessane.app"; }
    [[nodiscard]] fs::path trace() const { return bundle() / "lance"; }

    // In this process's group, as the application starts its watcher.
    static pid_t demarrerEnfant(std::vector<std::string> arguments)
    {
        Demarrage lancement;
        lancement.arguments = std::move(arguments);
        lancement.environnement = environnementModifie({});
        lancement.groupe = false;
        return test::demarrer(lancement);
    }
    // Waits for the child within a few seconds; its exit status, or -1.
    static int finDe(pid_t pid)
    {
        for (int i = 0; i < 100; ++i) {
            int statut = 0;
            if (::waitpid(pid, &statut, WNOHANG) == pid) return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
            std::this_thread::sleep_for(50ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
};

TEST_F(Veilleur, StartsTheBundlesProgramOnceTheProcessHasEndedWhateverItsPathHolds)
{
    pid_t const vivant = demarrerEnfant({"/bin/sleep", "0.6"});
    pid_t const veilleur = lancerVeilleur(bundle(), vivant);
    ASSERT_GT(veilleur, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(trace())) << "started before the process ended";
    EXPECT_EQ(finDe(vivant), 0);
    EXPECT_EQ(finDe(veilleur), 0);
    EXPECT_EQ(contenu(trace()), (bundle() / "tessane").string());
}

TEST_F(Veilleur, StartsAtOnceWhenTheProcessHasAlreadyEnded)
{
    auto const debut = std::chrono::steady_clock::now();
    pid_t const veilleur = lancerVeilleur(bundle(), processusTermine());
    ASSERT_GT(veilleur, 0);
    EXPECT_EQ(finDe(veilleur), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 2s);
    EXPECT_EQ(contenu(trace()), (bundle() / "tessane").string());
}

TEST_F(Veilleur, RelaunchAsksTheApplicationToQuit)
{
    int quitte = 0;
    MiseAJour maj{ConfigMaj{.site = "https://localhost",
                            .cle = {},
                            .autoriteEnPlus = {},
                            .dossierDonnees = dossierDonnees(),
                            .application = racine() / "absente" / "Tessane.app",
                            .reglages = racine() / "reglages.json",
                            .quitter = [&] { ++quitte; },
                            .relance = {}}};
    maj.relancer();
    EXPECT_EQ(quitte, 1);
}

}  // namespace
}  // namespace tessane::test
