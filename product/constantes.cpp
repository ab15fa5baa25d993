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

}  // namespace tessane
