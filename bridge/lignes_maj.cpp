// Rows of the updater: the check and the install run as tasks, off the main thread; a
// successful install is followed, once its reply is out, by the relaunch. What the page shows
// before any check (the day of the last one that succeeded) is two small files, read at once.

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

Valeur majEtat(Services& s, Arguments const&)
{
    return s.maj().etat();
}

void relancer(Services& s)
{
    s.maj().relancer();
}

}  // namespace tessane::lignes
