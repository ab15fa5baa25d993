// Crash safety of the data file: a process saving without pause is killed at random moments;
// the file it leaves is always one whole text it wrote, and what the interrupted writes left
// behind is gone at the next start.

#include "common/fichiers.hpp"
#include "store/disque.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <compare>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace tessane::test {
namespace {

namespace fs = std::filesystem;

struct Numero {
    unsigned serie = 0;  // which writer process
    unsigned rang = 0;   // which of its saves
    auto operator<=>(Numero const&) const = default;
};

// A text that names itself in its first line, so that the whole of it can be made again
// from what was read; lengths vary from a few bytes to a quarter of a megabyte.
std::string texte(Numero n)
{
    std::mt19937 alea{n.serie * 1000003U + n.rang};
    auto const longueur = alea() % 4 == 0 ? alea() % 64 : alea() % (256 * 1024);
    std::string t = "tessane-plantage " + std::to_string(n.serie) + " " + std::to_string(n.rang) + "\n";
    t.reserve(t.size() + longueur);
    for (std::size_t i = 0; i < longueur; ++i) t.push_back(static_cast<char>('a' + alea() % 26));
    return t;
}

std::optional<Numero> lireNumero(std::string const& lu)
{
    Numero n;
    int fin = 0;
    if (std::sscanf(lu.c_str(), "tessane-plantage %u %u\n%n", &n.serie, &n.rang, &fin) != 2 || fin == 0) {
        return std::nullopt;
    }
    return n;
}

class Plantage : public BacASable {
protected:
    [[nodiscard]] std::vector<fs::path> dossiers() const
    {
        return {dossierDonnees(), dossierDonnees() / "copies-automatiques", dossierDonnees() / "fichiers"};
    }

    [[nodiscard]] int temporaires() const
    {
        int n = 0;
        for (auto const& d : dossiers()) {
            for (auto const& nom : listing(d)) n += fichiers::estTemporaire(nom) ? 1 : 0;
        }
        return n;
    }

    // The child: saves ever-new texts until it is killed, telling the parent of each save.
    [[noreturn]] void ecrireSansFin(unsigned serie, int signal)
    {
        try {
            Disque disque{emplacements(), horloge};
            for (unsigned rang = 0;; ++rang) {
                disque.enregistrer(texte({serie, rang}));
                if (::write(signal, "x", 1) != 1) break;
            }
        } catch (...) {
        }
        ::_exit(3);
    }

    // Waits until the child has made that many saves.
    static bool attendreSauvegardes(int signal, int nombre)
    {
        char octet = 0;
        for (int i = 0; i < nombre; ++i) {
            pollfd attente{.fd = signal, .events = POLLIN, .revents = 0};
            if (::poll(&attente, 1, 30000) != 1 || ::read(signal, &octet, 1) != 1) return false;
        }
        return true;
    }
};

TEST_F(Plantage, dataFileIsAlwaysOneWholeTextAfterAKillAndLeftoversGoAtTheNextStart)
{
    constexpr unsigned COUPURES = 250;
    auto const graine = std::random_device{}();
    SCOPED_TRACE("graine " + std::to_string(graine));
    std::mt19937 alea{graine};
    // The kill comes after one to three whole saves, then at any moment of the next ones.
    std::uniform_int_distribution<int> saves{1, 3};
    std::uniform_int_distribution<int> attente{0, 1500};  // microseconds

    {
        Disque{emplacements(), horloge}.enregistrer(texte({0, 0}));
    }
    auto const donnees = dossierDonnees() / "donnees.json";
    Numero dernier{0, 0};
    int interrompues = 0;

    for (unsigned serie = 1; serie <= COUPURES; ++serie) {
        int tube[2];
        ASSERT_EQ(::pipe2(tube, O_CLOEXEC), 0);
        pid_t const pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(tube[0]);
            ecrireSansFin(serie, tube[1]);
        }
        ::close(tube[1]);
        bool const parti = attendreSauvegardes(tube[0], saves(alea));
        ::usleep(static_cast<useconds_t>(attente(alea)));
        ::kill(pid, SIGKILL);
        ::close(tube[0]);
        int statut = 0;
        ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
        ASSERT_TRUE(parti && WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << "l’écrivain s’est arrêté seul";

        auto const lu = contenu(donnees);
        auto const numero = lireNumero(lu);
        ASSERT_TRUE(numero.has_value()) << "coupure " << serie << " : donnees.json n’est pas un texte écrit ("
                                        << lu.size() << " octets)";
        ASSERT_TRUE(lu == texte(*numero))
            << "coupure " << serie << " : texte " << numero->serie << " " << numero->rang << " incomplet ou mélangé";
        ASSERT_GT(*numero, dernier) << "coupure " << serie << " : le dernier texte enregistré n’est pas là";
        dernier = *numero;
        interrompues += temporaires() > 0 ? 1 : 0;

        Disque const redemarrage{emplacements(), horloge};
        ASSERT_EQ(temporaires(), 0) << "coupure " << serie << " : des fichiers temporaires restent";
    }
    // Some kills must have landed in the middle of a write.
    EXPECT_GT(interrompues, 0);
    RecordProperty("ecrituresInterrompues", interrompues);
}

}  // namespace
}  // namespace tessane::test
