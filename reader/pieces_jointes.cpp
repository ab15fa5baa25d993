#include "reader/pieces_jointes.hpp"

#include <memory>
#include <mutex>
#include <poppler-document.h>
#include <poppler-embedded-file.h>
#include <poppler-global.h>

namespace tessane::Lecteur {

std::optional<std::vector<PieceJointe>> piecesJointes(std::string_view octets)
{
    // The library reports every syntax problem of a damaged file on standard error.
    static std::once_flag taire;
    std::call_once(taire,
                   [] { poppler::set_debug_error_function([](std::string const&, void*) noexcept {}, nullptr); });
    // The library keeps the bytes it is given and reads them lazily: they live until the end.
    poppler::byte_array donnees(octets.begin(), octets.end());
    std::unique_ptr<poppler::document> document{poppler::document::load_from_data(&donnees)};
    if (!document || document->is_locked()) return std::nullopt;
    std::vector<PieceJointe> pieces;
    if (!document->has_embedded_files()) return pieces;
    for (auto* fichier : document->embedded_files()) {
        if (fichier == nullptr || !fichier->is_valid()) continue;
        auto const contenu = fichier->data();
        pieces.push_back({.nom = fichier->name(), .octets = std::string(contenu.begin(), contenu.end())});
    }
    return pieces;
}

}  // namespace tessane::Lecteur
