#include "tests/support/dossier_temporaire.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tessane::test {

DossierTemporaire::DossierTemporaire(std::string_view prefixe)
{
    auto modele = (std::filesystem::temp_directory_path() / (std::string(prefixe) + "-XXXXXX")).native();
    if (::mkdtemp(modele.data()) == nullptr) throw std::system_error(errno, std::generic_category(), modele);
    chemin_ = modele;
}

DossierTemporaire::~DossierTemporaire()
{
    std::error_code ec;
    std::filesystem::remove_all(chemin_, ec);
}

}  // namespace tessane::test
