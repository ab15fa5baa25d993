#include "bridge/arguments.hpp"

#include "common/base64.hpp"
#include "common/erreurs.hpp"

namespace tessane {

std::string_view Arguments::texte(std::string_view cle) const noexcept
{
    auto const trouve = corps_.find(cle);
    if (trouve == corps_.end() || !trouve->is_string()) return {};
    return trouve->get_ref<std::string const&>();
}

std::string Arguments::octets() const
{
    auto decode = decoderBase64(texte("b64"));
    if (!decode) throw Refus("Fichier illisible");
    return std::move(*decode);
}

}  // namespace tessane
