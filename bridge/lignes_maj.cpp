// Rows of the updater: both run as tasks, off the main thread; a successful install is
// followed, once its reply is out, by the relaunch.

#include "bridge/lignes.hpp"

#include "update/mise_a_jour.hpp"

#include <string>

namespace tessane::lignes {

Calcul majVerifier(Services& s, Arguments const&)
{
    auto& maj = s.maj();
    return [&maj] { return maj.verifier(); };
}

Calcul majInstaller(Services& s, Arguments const& a)
{
    std::string version{a.texte("version")};
    auto& maj = s.maj();
    return [&maj, version = std::move(version)] { return maj.installer(version); };
}

void relancer(Services& s)
{
    s.maj().relancer();
}

}  // namespace tessane::lignes
