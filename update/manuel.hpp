#pragma once
// The updater's sentences about getting a new version without it: the address of the
// manual download on the update site, and what is said where updates are not ready.

#include "product/constantes.hpp"

#include <string>
#include <string_view>

namespace tessane {

// "Vous pouvez aussi télécharger la nouvelle version à la main sur <hôte>/tessane/telecharger."
// Ends the refusals after which the user can still install by hand.
[[nodiscard]] inline std::string const& manuel()
{
    static std::string const phrase = [] {
        std::string_view hote = siteMaj();
        if (auto const schema = hote.find("://"); schema != std::string_view::npos) hote.remove_prefix(schema + 3);
        return "Vous pouvez aussi télécharger la nouvelle version à la main sur " + std::string(hote) +
               "/tessane/telecharger.";
    }();
    return phrase;
}

// Where the build has no usable update key, or no updater at all.
[[nodiscard]] inline std::string majPasPrete()
{
    return "Les mises à jour automatiques ne sont pas encore prêtes. " + manuel();
}

}  // namespace tessane
