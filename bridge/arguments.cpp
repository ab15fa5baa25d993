/*
 * Reads keys from a JSON message body held by reference, so the body must outlive the Arguments.
 * texte returns a view into the body's string, and octets throws Refus when "b64" fails to decode.
 */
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

nlohmann::json const& Arguments::valeur(std::string_view cle) const noexcept
{
    static nlohmann::json const absente;
    auto const trouve = corps_.find(cle);
    return trouve == corps_.end() ? absente : *trouve;
}

std::string Arguments::octets() const
{
    auto decode = decoderBase64(texte("b64"));
    if (!decode) throw Refus("Fichier illisible");
    return std::move(*decode);
}

}  // namespace tessane
