#include "common/erreurs.hpp"

#include <cerrno>
#include <string>

namespace tessane {

std::string_view raisonSysteme(int code) noexcept
{
    switch (code) {
    case ENOSPC: return "le disque est plein";
    case EDQUOT: return "le quota d’espace disque est atteint";
    case EFBIG: return "le fichier dépasse la taille permise";
    case EACCES:
    case EPERM: return "l’autorisation est refusée";
    case EROFS: return "le disque est en lecture seule";
    case ENOENT: return "le fichier ou le dossier n’existe pas";
    case ENOTDIR: return "un élément du chemin n’est pas un dossier";
    case EISDIR: return "c’est un dossier";
    case EEXIST: return "un élément de ce nom existe déjà";
    case ENOTEMPTY: return "le dossier n’est pas vide";
    case ENAMETOOLONG: return "le nom est trop long";
    case ELOOP: return "trop de liens symboliques se suivent";
    case EIO: return "le disque signale une erreur de lecture ou d’écriture";
    case EMFILE:
    case ENFILE: return "trop de fichiers sont ouverts";
    case ENOMEM: return "la mémoire est insuffisante";
    case EBUSY:
    case ETXTBSY: return "l’élément est occupé";
    case ENODEV:
    case ENXIO: return "le disque n’est pas connecté";
    case EXDEV: return "les deux emplacements sont sur des disques différents";
    case EINVAL: return "le nom ou la demande n’est pas valable";
    case EINTR: return "l’opération a été interrompue";
    default: return "le système a refusé l’opération";
    }
}

namespace {

std::string_view verbe(Action action) noexcept
{
    switch (action) {
    case Action::lire: return "Impossible de lire";
    case Action::enregistrer: return "Impossible d’enregistrer";
    case Action::creerDossier: return "Impossible de créer le dossier";
    case Action::copier: return "Impossible de copier";
    case Action::lister: return "Impossible de parcourir le dossier";
    case Action::supprimer: return "Impossible de supprimer";
    case Action::ouvrir: return "Impossible d’ouvrir";
    }
    return "Impossible d’utiliser";
}

}  // namespace

std::string descriptionEchec(Action action, std::filesystem::path const& chemin, std::string_view raison)
{
    auto nom = chemin.filename().string();
    if (nom.empty()) nom = chemin.string();
    // A NUL would cut the sentence short wherever it is read as a C string (what()).
    for (auto nul = nom.find('\0'); nul != std::string::npos; nul = nom.find('\0', nul)) nom.replace(nul, 1, "\uFFFD");
    std::string phrase{verbe(action)};
    phrase.append(" « ").append(nom).append(" » : ").append(raison).append(".");
    return phrase;
}

void echecSysteme(Action action, std::filesystem::path const& chemin, int code)
{
    throw ErreurSysteme(descriptionEchec(action, chemin, raisonSysteme(code)), code);
}

void echecContenu(Action action, std::filesystem::path const& chemin, std::string_view raison)
{
    throw ErreurSysteme(descriptionEchec(action, chemin, raison), 0);
}

}  // namespace tessane
