#include "product/constantes.hpp"

#include <algorithm>


namespace tessane {

std::optional<std::string_view> typeMime(std::string_view extension) noexcept
{
    auto const trouve =
        std::find_if(TYPES_MIME.begin(), TYPES_MIME.end(), [&](auto const& paire) { return paire.first == extension; });
    if (trouve == TYPES_MIME.end()) return std::nullopt;
    return trouve->second;
}

std::string const& manuel()
{
    static std::string const phrase = [] {
        std::string_view hote = siteMaj();
        if (auto const schema = hote.find("://"); schema != std::string_view::npos) hote.remove_prefix(schema + 3);
        return "Vous pouvez aussi télécharger la nouvelle version à la main sur " + std::string(hote) +
               "/tessane/telecharger.";
    }();
    return phrase;
}

}  // namespace tessane
