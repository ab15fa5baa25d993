#include "reader/decodage_image.hpp"

#include <algorithm>
#include <glib.h>
#include <mutex>
#include <utility>
#include <vector>
#include <vips/vips8>

namespace tessane::Lecteur {

namespace {

void preparerVips()
{
    static std::once_flag fait;
    std::call_once(fait, [] {
        if (VIPS_INIT("tessane") != 0) return;
        // Pages are decoded one per worker thread already; the decoder's own pool would compete.
        vips_concurrency_set(1);
        // Every call decodes different bytes: caching results would only hold memory.
        vips_cache_set_max(0);
        // Documents come from strangers: keep to the loaders meant for untrusted input.
        vips_block_untrusted_set(TRUE);
    });
}

vips::VImage enGris(vips::VImage image)
{
    // Through 8-bit sRGB first: that copes with 16-bit, CMYK and palette images alike.
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha()) image = image.flatten(vips::VImage::option()->set("background", std::vector<double>{255.0}));
    image = image.colourspace(VIPS_INTERPRETATION_B_W);
    if (image.bands() > 1) image = image.extract_band(0);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

}  // namespace

Image decoderImage(std::string_view octets, int coteMax)
{
    preparerVips();
    if (octets.empty()) throw Illisible();
    try {
        // Only the first image (page, frame) is loaded: that is the loader's default.
        auto image = vips::VImage::new_from_buffer(octets.data(), octets.size(), "");
        image = enGris(image.autorot());
        auto const cote = std::max(image.width(), image.height());
        if (cote > coteMax) image = image.resize(static_cast<double>(coteMax) / cote);

        std::size_t taille = 0;
        auto* const pixels = static_cast<unsigned char*>(image.write_to_memory(&taille));
        std::shared_ptr<unsigned char const> possession(pixels, g_free);
        auto const largeur = image.width();
        auto const hauteur = image.height();
        if (largeur < 1 || hauteur < 1 ||
            taille != static_cast<std::size_t>(largeur) * static_cast<std::size_t>(hauteur))
            throw Illisible();
        return Image{.largeur = largeur,
                     .hauteur = hauteur,
                     .pas = static_cast<std::size_t>(largeur),
                     .pixels = std::move(possession)};
    } catch (vips::VError const&) {
        vips_error_clear();
        throw Illisible();
    }
}

}  // namespace tessane::Lecteur
