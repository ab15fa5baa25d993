#pragma once
// PDF documents: opening from bytes and rendering pages as displayed.

#include "reader/couche_texte.hpp"
#include "reader/image.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace poppler {
class document;
}

namespace tessane::Lecteur {

// Longer side of a rendered page, and the most a page is ever enlarged.
inline constexpr double COTE_RENDU = 3500;
inline constexpr double AGRANDISSEMENT_MAX = 3;

// One opened document; not to be shared between threads (open one per thread instead).
class DocumentPdf {
public:
    // Refuses with Illisible what is not a PDF and a document locked by a password. The
    // bytes are read in place: they must outlive the document.
    explicit DocumentPdf(std::string_view octets);
    ~DocumentPdf();
    DocumentPdf(DocumentPdf const&) = delete;
    DocumentPdf& operator=(DocumentPdf const&) = delete;

    [[nodiscard]] std::size_t pages() const;
    // The page's media box as displayed (its rotation applied), its longer side at 3500 pixels
    // but enlarged at most three times; nothing when the page is missing, empty or unrenderable.
    [[nodiscard]] std::optional<Image> rendre(std::size_t indice) const;
    // The words of the page's own text layer placed on `rendue` (what `rendre` gave for it),
    // or nothing when the layer cannot be trusted (see motsFiables).
    [[nodiscard]] std::optional<std::vector<Mot>> motsDeLaCouche(std::size_t indice, Image const& rendue,
                                                                 Reconnaitre const& reconnaitre) const;

private:
    std::unique_ptr<poppler::document> document_;
};

}  // namespace tessane::Lecteur
