// The data file and its daily copies.

#include "common/fichiers.hpp"
#include "common/motifs.hpp"
#include "store/disque.hpp"

#include <algorithm>
#include <system_error>

namespace tessane {

namespace {

// Everything under the data folder loses the rights of other users, except the copies of
// the application kept by updates, whose files must keep the modes their seal lists.
void resserrerDonnees(Chemin const& dossier) noexcept
try {
    fichiers::resserrer(dossier);
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it{dossier,
                                                     std::filesystem::directory_options::skip_permission_denied, ec};
    for (; !ec && it != std::filesystem::recursive_directory_iterator{}; it.increment(ec)) {
        auto const nom = it->path().filename().native();
        if (it.depth() == 1 && (nom == "anciennes" || nom == "travail") &&
            it->path().parent_path().filename() == "maj") {
            it.disable_recursion_pending();
            continue;
        }
        // A link inside leads out of the books: what it names is not ours to change.
        std::error_code lien;
        if (!it->is_symlink(lien) && !lien) fichiers::resserrer(it->path());
    }
} catch (...) {
    // Housekeeping: a folder that cannot be walked stays as it was.
}

}  // namespace

bool estCopieDuJour(std::string_view nom)
{
    Curseur c{nom};
    return c.litteral("donnees-") && c.date() && c.litteral(".json") && c.fin();
}

Disque::Disque(Emplacements emplacements, Horloge const& horloge)
    : emplacements_(std::move(emplacements)),
      horloge_(horloge),
      donnees_(emplacements_.dossierDonnees / "donnees.json"),
      fichiers_(emplacements_.dossierDonnees / "fichiers"),
      copies_(emplacements_.dossierDonnees / "copies-automatiques")
{
    // The books are the user's alone: an older installation left them open to others.
    if (fichiers::ouvertAuxAutres(emplacements_.dossierDonnees)) resserrerDonnees(emplacements_.dossierDonnees);
    for (auto const& dossier : {emplacements_.dossierDonnees, fichiers_, copies_}) {
        try {
            fichiers::creerDossiers(dossier, fichiers::Droits::prives);
        } catch (std::exception const&) {
            // A later operation that needs the folder reports the failure itself.
        }
    }
    for (auto const& dossier :
         {emplacements_.dossierDonnees, fichiers_, copies_, emplacements_.dossierDonnees / "mises-de-cote"}) {
        fichiers::nettoyerTemporaires(dossier);
    }
}

std::optional<std::string> Disque::charger() const
{
    return fichiers::lireTexteSiPresent(donnees_);
}

void Disque::copierDuJour() const
{
    auto const copie = copies_ / ("donnees-" + dateLocale(horloge_.maintenant()) + ".json");
    if (!fichiers::existe(copie)) {
        try {
            fichiers::ecrireAtomique(copie, fichiers::lire(donnees_), fichiers::Remplacement::refuser);
        } catch (std::exception const&) {
            // The daily copy is a courtesy: the save itself goes on.
        }
    }
    std::vector<std::string> gardees;
    for (auto& nom : fichiers::noms(copies_)) {
        if (estCopieDuJour(nom)) gardees.push_back(std::move(nom));
    }
    if (gardees.size() <= COPIES_GARDEES) return;
    std::sort(gardees.begin(), gardees.end());
    auto const enTrop = gardees.size() - COPIES_GARDEES;
    for (std::size_t i = 0; i < enTrop; ++i) fichiers::supprimerSansErreur(copies_ / gardees[i]);
}

void Disque::enregistrer(std::string_view texte)
{
    if (fichiers::existe(donnees_)) copierDuJour();
    fichiers::ecrireAtomique(donnees_, texte);
}

}  // namespace tessane
