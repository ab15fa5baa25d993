#include "product/emplacements.hpp"

#include "common/fichiers.hpp"
#include "product/constantes.hpp"

#include <glib.h>

namespace tessane {

Emplacements calculerEmplacements(std::filesystem::path const& donneesUtilisateur, std::filesystem::path const& maison)
{
    Emplacements e;
    e.dossierDonnees = donneesUtilisateur / DOSSIER_DONNEES;
    auto candidat = maison / ANCIEN_NOM;
    e.dossierCopies = fichiers::nature(candidat).dossier ? std::move(candidat) : maison / NOM_OUTIL;
    e.nomDossierCopies = e.dossierCopies.filename().string();
    return e;
}

Emplacements emplacementsDuSysteme()
{
    return calculerEmplacements(g_get_user_data_dir(), g_get_home_dir());
}

}  // namespace tessane
