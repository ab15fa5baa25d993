// The system calls of a save, in the order the kernel sees them. No file's content shows
// whether a save reached the disk before it was reported done: only the order does. This
// program is linked with the calls below wrapped (-Wl,--wrap=…), so that every call the
// core library makes passes through here and is noted before going on to the real one.

#include "common/fichiers.hpp"
#include "tests/support/bac_a_sable.hpp"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace tessane {
namespace {

namespace fs = std::filesystem;

enum class Sorte { ouverture, ecriture, synchronisation, fermeture, renommage, lien };

struct Appel {
    Sorte sorte;
    int fd = -1;
    std::string chemin{};  // opened, renamed or linked from
    std::string vers{};    // renamed or linked to
    std::size_t octets = 0;
};

std::atomic<bool> ecoute{false};
std::mutex verrou;
std::vector<Appel> journal;

void noter(Appel appel)
{
    if (!ecoute.load()) return;
    std::lock_guard const garde{verrou};
    journal.push_back(std::move(appel));
}

// A path as given to the call: absolute in these tests, or relative to a folder descriptor
// that the core opened, which is then looked up among the calls noted so far.
std::string cheminDe(int dossier, char const* chemin)
{
    if (chemin == nullptr) return {};
    if (chemin[0] == '/' || dossier == AT_FDCWD) return chemin;
    std::lock_guard const garde{verrou};
    for (auto appel = journal.rbegin(); appel != journal.rend(); ++appel) {
        if (appel->sorte == Sorte::ouverture && appel->fd == dossier)
            return (fs::path(appel->chemin) / chemin).string();
    }
    return chemin;
}

// The mode argument exists only when the flags create a file.
bool avecMode(int drapeaux)
{
    return (drapeaux & O_CREAT) != 0 || (drapeaux & O_TMPFILE) == O_TMPFILE;
}

}  // namespace
}  // namespace tessane

using tessane::Appel;
using tessane::avecMode;
using tessane::noter;
using tessane::Sorte;

// The wrappers, under the names the linker gives them.
extern "C" {
int __real_open(char const* chemin, int drapeaux, ...);
int __real_openat(int dossier, char const* chemin, int drapeaux, ...);
ssize_t __real_write(int fd, void const* octets, size_t taille);
int __real_fdatasync(int fd);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(char const* de, char const* vers);
int __real_renameat(int dossierDe, char const* de, int dossierVers, char const* vers);
int __real_renameat2(int dossierDe, char const* de, int dossierVers, char const* vers, unsigned drapeaux);
int __real_link(char const* de, char const* vers);

int __wrap_open(char const* chemin, int drapeaux, ...)
{
    va_list arguments;
    va_start(arguments, drapeaux);
    int const mode = avecMode(drapeaux) ? va_arg(arguments, int) : 0;
    va_end(arguments);
    int const fd = __real_open(chemin, drapeaux, mode);
    if (fd >= 0) noter({.sorte = Sorte::ouverture, .fd = fd, .chemin = chemin});
    return fd;
}

int __wrap_openat(int dossier, char const* chemin, int drapeaux, ...)
{
    va_list arguments;
    va_start(arguments, drapeaux);
    int const mode = avecMode(drapeaux) ? va_arg(arguments, int) : 0;
    va_end(arguments);
    int const fd = __real_openat(dossier, chemin, drapeaux, mode);
    if (fd >= 0) noter({.sorte = Sorte::ouverture, .fd = fd, .chemin = tessane::cheminDe(dossier, chemin)});
    return fd;
}

ssize_t __wrap_write(int fd, void const* octets, size_t taille)
{
    auto const ecrits = __real_write(fd, octets, taille);
    if (ecrits > 0) noter({.sorte = Sorte::ecriture, .fd = fd, .octets = static_cast<std::size_t>(ecrits)});
    return ecrits;
}

int __wrap_fdatasync(int fd)
{
    int const r = __real_fdatasync(fd);
    if (r == 0) noter({.sorte = Sorte::synchronisation, .fd = fd});
    return r;
}

int __wrap_fsync(int fd)
{
    int const r = __real_fsync(fd);
    if (r == 0) noter({.sorte = Sorte::synchronisation, .fd = fd});
    return r;
}

int __wrap_close(int fd)
{
    noter({.sorte = Sorte::fermeture, .fd = fd});
    return __real_close(fd);
}

int __wrap_rename(char const* de, char const* vers)
{
    int const r = __real_rename(de, vers);
    if (r == 0) noter({.sorte = Sorte::renommage, .chemin = de, .vers = vers});
    return r;
}

int __wrap_renameat(int dossierDe, char const* de, int dossierVers, char const* vers)
{
    int const r = __real_renameat(dossierDe, de, dossierVers, vers);
    if (r == 0) {
        noter({.sorte = Sorte::renommage,
               .chemin = tessane::cheminDe(dossierDe, de),
               .vers = tessane::cheminDe(dossierVers, vers)});
    }
    return r;
}

int __wrap_renameat2(int dossierDe, char const* de, int dossierVers, char const* vers, unsigned drapeaux)
{
    int const r = __real_renameat2(dossierDe, de, dossierVers, vers, drapeaux);
    if (r == 0) {
        noter({.sorte = Sorte::renommage,
               .chemin = tessane::cheminDe(dossierDe, de),
               .vers = tessane::cheminDe(dossierVers, vers)});
    }
    return r;
}

int __wrap_link(char const* de, char const* vers)
{
    int const r = __real_link(de, vers);
    if (r == 0) noter({.sorte = Sorte::lien, .chemin = de, .vers = vers});
    return r;
}
}

namespace tessane {
namespace {

// One call, with its descriptor turned back into the path it was opened on.
struct Etape {
    Sorte sorte;
    fs::path chemin{};
    fs::path vers{};
    std::size_t octets = 0;
};

// The calls made while `action` ran, with descriptors resolved to paths.
std::vector<Etape> appelsDe(std::function<void()> const& action)
{
    {
        std::lock_guard const garde{verrou};
        journal.clear();
    }
    ecoute = true;
    action();
    ecoute = false;
    std::lock_guard const garde{verrou};
    std::map<int, fs::path> ouverts;
    std::vector<Etape> etapes;
    for (auto const& appel : journal) {
        switch (appel.sorte) {
        case Sorte::ouverture:
            ouverts[appel.fd] = fs::path(appel.chemin).lexically_normal();
            etapes.push_back({.sorte = appel.sorte, .chemin = ouverts[appel.fd]});
            break;
        case Sorte::renommage:
        case Sorte::lien:
            etapes.push_back({.sorte = appel.sorte,
                              .chemin = fs::path(appel.chemin).lexically_normal(),
                              .vers = fs::path(appel.vers).lexically_normal()});
            break;
        default: {
            auto const ouvert = ouverts.find(appel.fd);
            etapes.push_back({.sorte = appel.sorte,
                              .chemin = ouvert != ouverts.end() ? ouvert->second : fs::path(),
                              .octets = appel.octets});
            if (appel.sorte == Sorte::fermeture && ouvert != ouverts.end()) ouverts.erase(ouvert);
        }
        }
    }
    return etapes;
}

std::string decrire(std::vector<Etape> const& etapes)
{
    static char const* const noms[] = {"open", "write", "sync", "close", "rename", "link"};
    std::string texte;
    for (auto const& e : etapes) {
        texte += std::string("  ") + noms[static_cast<int>(e.sorte)] + " " + e.chemin.string();
        if (!e.vers.empty()) texte += " -> " + e.vers.string();
        texte += "\n";
    }
    return texte;
}

struct CasEcriture {
    char const* nom;
    fichiers::Remplacement mode;
    bool cibleExistante;
};

void PrintTo(CasEcriture const& cas, std::ostream* flux)
{
    *flux << cas.nom;
}

class OrdreDesAppels : public test::BacASable, public ::testing::WithParamInterface<CasEcriture> {};

// A save is on the disk when it says it is done: every byte is written to a temporary file
// beside the target, that file is flushed, then it takes the target's name, then the folder,
// which holds the name, is flushed.
TEST_P(OrdreDesAppels, writesThenFlushesTheTemporaryThenRenamesItThenFlushesTheFolder)
{
    auto const dossier = racine() / "donnees";
    auto const cible = dossier / "donnees.json";
    if (GetParam().cibleExistante) test::poser(cible, "ancien");
    std::string const octets(300000, 'x');

    auto const etapes = appelsDe([&] { fichiers::ecrireAtomique(cible, octets, GetParam().mode); });
    auto const trace = decrire(etapes);
    EXPECT_EQ(test::contenu(cible), octets);

    auto const indice = [&](auto const& condition, bool dernier = false) -> std::optional<std::size_t> {
        std::optional<std::size_t> trouve;
        for (std::size_t i = 0; i < etapes.size(); ++i) {
            if (!condition(etapes[i])) continue;
            trouve = i;
            if (!dernier) break;
        }
        return trouve;
    };
    // The temporary is what takes the target's name, by a rename or, where renames cannot
    // refuse an existing name, by a link.
    auto const placement = indice(
        [&](Etape const& e) { return (e.sorte == Sorte::renommage || e.sorte == Sorte::lien) && e.vers == cible; });
    ASSERT_TRUE(placement) << "nothing took the target's name:\n" << trace;
    auto const temporaire = etapes[*placement].chemin;
    EXPECT_EQ(temporaire.parent_path(), dossier) << trace;
    EXPECT_NE(temporaire, cible) << trace;

    std::size_t ecrits = 0;
    for (auto const& e : etapes) ecrits += e.sorte == Sorte::ecriture && e.chemin == temporaire ? e.octets : 0;
    EXPECT_EQ(ecrits, octets.size()) << "the bytes must all go to the temporary that is renamed:\n" << trace;

    auto const derniereEcriture =
        indice([&](Etape const& e) { return e.sorte == Sorte::ecriture && e.chemin == temporaire; }, true);
    ASSERT_TRUE(derniereEcriture) << trace;
    auto const synchroTemporaire =
        indice([&](Etape const& e) { return e.sorte == Sorte::synchronisation && e.chemin == temporaire; }, true);
    ASSERT_TRUE(synchroTemporaire) << "the temporary is never flushed:\n" << trace;
    EXPECT_LT(*derniereEcriture, *synchroTemporaire) << "written after its flush:\n" << trace;
    EXPECT_LT(*synchroTemporaire, *placement) << "renamed before it is flushed:\n" << trace;

    auto const synchroDossier =
        indice([&](Etape const& e) { return e.sorte == Sorte::synchronisation && e.chemin == dossier; }, true);
    ASSERT_TRUE(synchroDossier) << "the folder is never flushed:\n" << trace;
    EXPECT_LT(*placement, *synchroDossier) << "the folder is flushed before the new name is in it:\n" << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OrdreDesAppels,
    ::testing::Values(CasEcriture{"replacingAnExistingFile", fichiers::Remplacement::remplacer, true},
                      CasEcriture{"replacingNothing", fichiers::Remplacement::remplacer, false},
                      CasEcriture{"refusingToReplaceAFreeName", fichiers::Remplacement::refuser, false}),
    [](auto const& cas) { return std::string(cas.param.nom); });

// Where the name is taken, nothing takes it: the earlier file stays, and no temporary is
// left behind.
class Ecriture : public test::BacASable {};

TEST_F(Ecriture, aRefusedWriteRenamesNothingAndLeavesNoTemporary)
{
    auto const cible = racine() / "donnees" / "facture.pdf";
    test::poser(cible, "ancien");
    auto const etapes = appelsDe([&] {
        EXPECT_THROW(fichiers::ecrireAtomique(cible, "nouveau", fichiers::Remplacement::refuser), std::exception);
    });
    for (auto const& e : etapes) {
        EXPECT_FALSE((e.sorte == Sorte::renommage || e.sorte == Sorte::lien) && e.vers == cible) << decrire(etapes);
    }
    EXPECT_EQ(test::contenu(cible), "ancien");
    EXPECT_EQ(test::listing(cible.parent_path()), std::vector<std::string>{"facture.pdf"});
}

}  // namespace
}  // namespace tessane
