#include "window/paquet.hpp"

#include "common/erreurs.hpp"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace tessane {

Paquet paquetDuProgramme()
{
    std::filesystem::path const lien = "/proc/self/exe";
    std::string programme(PATH_MAX, '\0');
    auto const taille = ::readlink(lien.c_str(), programme.data(), programme.size());
    if (taille < 0) echecSysteme(Action::lire, lien, errno);
    programme.resize(static_cast<std::size_t>(taille));
    return Paquet{.dossier = std::filesystem::path(programme).parent_path()};
}

}  // namespace tessane
