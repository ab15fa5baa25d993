#pragma once
// What the document decoders hand to the recogniser: one 8-bit grey raster image, and the
// error raised when a document cannot be turned into such images.

#include "common/erreurs.hpp"

#include <cstddef>
#include <memory>

namespace tessane::Lecteur {

// A refusal, so that the bridge passes its sentence to the page unchanged.
class Illisible : public Refus {
public:
    Illisible() : Refus("Image impossible à ouvrir") {}
};

// Rows from the top, `pas` bytes apart; the pixels stay owned by whatever produced them
// (the renderer's buffer, the decoder's), so that nothing is copied on the way.
struct Image {
    int largeur = 0;
    int hauteur = 0;
    std::size_t pas = 0;
    std::shared_ptr<unsigned char const> pixels;

    [[nodiscard]] unsigned char const* ligne(int y) const noexcept
    {
        return pixels.get() + static_cast<std::size_t>(y) * pas;
    }
};

}  // namespace tessane::Lecteur
