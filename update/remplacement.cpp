#include "update/remplacement.hpp"

#include "common/erreurs.hpp"
#include "common/fichiers.hpp"
#include "product/constantes.hpp"
#include "update/manuel.hpp"
#include "update/outils.hpp"
#include "update/version.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessane {

namespace {

constexpr char const* CP = "/bin/cp";

bool copierEntier(std::filesystem::path const& source, std::filesystem::path const& cible)
{
    return lancerOutil(CP, {"-a", source.string(), cible.string()}) == 0;
}

// Creation time, else the last change of content; the most distant past when unreadable.
std::int64_t naissance(std::filesystem::path const& chemin) noexcept
{
    struct statx info {};
    if (::statx(AT_FDCWD, chemin.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) != 0) return INT64_MIN;
    auto const t = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Stable, and sound with an order in which some names compare equal to every other (a
// name without a version): the library's sorts need a strict weak order.
template <typename Avant>
void trierStable(std::vector<std::string>& noms, Avant avant)
{
    for (std::size_t i = 1; i < noms.size(); ++i) {
        for (std::size_t j = i; j > 0 && avant(noms[j], noms[j - 1]); --j) std::swap(noms[j], noms[j - 1]);
    }
}

void garderDerniers(std::filesystem::path const& dossier, std::vector<std::string> const& tries, int gardes) noexcept
{
    auto const n = static_cast<std::ptrdiff_t>(tries.size()) - gardes;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        std::error_code ec;
        std::filesystem::remove_all(dossier / tries[static_cast<std::size_t>(i)], ec);
    }
}

void elaguerDossiersAvant(std::filesystem::path const& dossier)
{
    std::vector<std::pair<std::string, std::int64_t>> avant;
    for (auto& nom : fichiers::noms(dossier)) {
        if (nom.starts_with("avant-")) avant.emplace_back(nom, naissance(dossier / nom));
    }
    std::stable_sort(avant.begin(), avant.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
    std::vector<std::string> tries;
    for (auto& [nom, quand] : avant) tries.push_back(std::move(nom));
    garderDerniers(dossier, tries, DOSSIERS_AVANT_GARDES);
}

// The copy just made is never among those deleted, even when its version is the lowest (the
// user went back by hand): a failed replacement puts it back in place.
void elaguerAnciennes(std::filesystem::path const& anciennes, std::string const& fraiche)
{
    std::vector<std::string> copies;
    for (auto& nom : fichiers::noms(anciennes)) {
        if (nom.ends_with(".app") && nom != fraiche) copies.push_back(std::move(nom));
    }
    trierStable(copies, [](std::string const& a, std::string const& b) {
        auto const va = versionDuNom(a);
        auto const vb = versionDuNom(b);
        return va && vb && comparerVersions(*va, *vb) == -1;
    });
    garderDerniers(anciennes, copies, ANCIENNES_GARDEES - 1);
}

bool echanger(std::filesystem::path const& a, std::filesystem::path const& b, int& erreur) noexcept
{
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    erreur = errno;
    return false;
}

}  // namespace

std::filesystem::path voisinePreparee(std::filesystem::path const& application)
{
    return application.parent_path() / ("." + application.filename().string() + ".maj");
}

bool echangerApplications(std::filesystem::path const& nouvelle, std::filesystem::path const& application) noexcept
{
    try {
        std::error_code ec;
        int erreur = 0;
        if (echanger(nouvelle, application, erreur)) {
            std::filesystem::remove_all(nouvelle, ec);
            return true;
        }
        if (erreur != EXDEV) return false;
        // Another file system: bring the new one beside the application first, so that the
        // swap itself stays one step.
        auto const voisine = voisinePreparee(application);
        std::filesystem::remove_all(voisine, ec);
        bool const fait = copierEntier(nouvelle, voisine) && echanger(voisine, application, erreur);
        std::filesystem::remove_all(voisine, ec);
        if (fait) std::filesystem::remove_all(nouvelle, ec);
        return fait;
    } catch (...) {
        return false;
    }
}

std::string horodatage(Horloge::Instant instant)
{
    std::time_t const t = std::chrono::system_clock::to_time_t(instant);
    std::tm local{};
    ::tzset();
    ::localtime_r(&t, &local);
    char texte[64];
    std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return texte;
}

void remplacerApplication(Remplacement const& r, Horloge const& horloge, Echange const& echanger)
{
    auto const avant = r.dossier / ("avant-" + r.installee + "-" + horodatage(horloge.maintenant()));
    fichiers::creerDossiers(avant);
    if (auto const donnees = fichiers::lireSiPresent(r.dossierDonnees / "donnees.json")) {
        fichiers::ecrireAtomique(avant / "donnees.json", *donnees);
    }
    elaguerDossiersAvant(r.dossier);

    auto const anciennes = r.dossier / "anciennes";
    fichiers::creerDossiers(anciennes);
    auto const copie = anciennes / (std::string(NOM_OUTIL) + "-" + r.installee + ".app");
    std::error_code ec;
    std::filesystem::remove_all(copie, ec);
    if (!copierEntier(r.application, copie)) throw Refus(COPIE_IMPOSSIBLE);
    elaguerAnciennes(anciennes, copie.filename().string());

    if (echanger(r.nouvelle, r.application)) return;
    struct stat info {};
    if (::lstat(r.application.c_str(), &info) != 0 && errno == ENOENT) {
        try {
            (void)copierEntier(copie, r.application);
        } catch (...) {
            // Nothing more can be done; the sentence tells the user where to get the application.
        }
    }
    throw Refus(std::string(REMPLACEMENT_IMPOSSIBLE) + manuel());
}

}  // namespace tessane
