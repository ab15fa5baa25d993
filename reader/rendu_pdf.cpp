#include "reader/rendu_pdf.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <utility>

namespace tessane::Lecteur {

namespace {

// The library reports every syntax problem of a damaged file on standard error.
void taireLesDiagnostics()
{
    static std::once_flag fait;
    std::call_once(fait, [] { poppler::set_debug_error_function([](std::string const&, void*) noexcept {}, nullptr); });
}

struct Taille {
    double largeur;
    double hauteur;
};

Taille tailleAffichee(poppler::page const& page)
{
    auto const boite = page.page_rect(poppler::media_box);
    Taille taille{boite.width(), boite.height()};
    auto const sens = page.orientation();
    if (sens == poppler::page::landscape || sens == poppler::page::seascape) std::swap(taille.largeur, taille.hauteur);
    return taille;
}

// Pixels per point of the page as rendered.
double echelle(Taille const& taille)
{
    return std::min(COTE_RENDU / std::max(taille.largeur, taille.hauteur), AGRANDISSEMENT_MAX);
}

}  // namespace

DocumentPdf::DocumentPdf(std::string_view octets)
{
    taireLesDiagnostics();
    if (octets.size() > static_cast<std::size_t>(INT_MAX)) throw Illisible();
    document_.reset(poppler::document::load_from_raw_data(octets.data(), static_cast<int>(octets.size())));
    if (!document_ || document_->is_locked()) throw Illisible();
}

DocumentPdf::~DocumentPdf() = default;

std::size_t DocumentPdf::pages() const
{
    return static_cast<std::size_t>(std::max(document_->pages(), 0));
}

std::optional<Image> DocumentPdf::rendre(std::size_t indice) const
{
    if (indice >= pages()) return std::nullopt;
    std::unique_ptr<poppler::page> const page{document_->create_page(static_cast<int>(indice))};
    if (!page) return std::nullopt;
    auto const [largeur, hauteur] = tailleAffichee(*page);
    if (!(largeur > 0) || !(hauteur > 0)) return std::nullopt;

    auto const echelle = Lecteur::echelle({largeur, hauteur});
    // The size is asked for explicitly: left to the renderer, rounding could add a pixel.
    auto const l = static_cast<int>(std::lround(largeur * echelle));
    auto const h = static_cast<int>(std::lround(hauteur * echelle));
    if (l < 1 || h < 1) return std::nullopt;

    poppler::page_renderer rendu;
    rendu.set_image_format(poppler::image::format_gray8);
    rendu.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    // The page's own rotation is applied by the renderer.
    auto const dpi = 72.0 * echelle;
    auto image = std::make_shared<poppler::image>(rendu.render_page(page.get(), dpi, dpi, 0, 0, l, h));
    if (!image->is_valid() || image->format() != poppler::image::format_gray8 || image->width() != l ||
        image->height() != h)
        return std::nullopt;
    auto const* const pixels = reinterpret_cast<unsigned char const*>(image->const_data());
    return Image{.largeur = l,
                 .hauteur = h,
                 .pas = static_cast<std::size_t>(image->bytes_per_row()),
                 .pixels = std::shared_ptr<unsigned char const>(std::move(image), pixels)};
}

std::optional<std::vector<Mot>> DocumentPdf::motsDeLaCouche(std::size_t indice, Image const& rendue,
                                                            Reconnaitre const& reconnaitre) const
{
    if (indice >= pages()) return std::nullopt;
    std::unique_ptr<poppler::page> const page{document_->create_page(static_cast<int>(indice))};
    if (!page) return std::nullopt;
    auto const taille = tailleAffichee(*page);
    if (!(taille.largeur > 0) || !(taille.hauteur > 0)) return std::nullopt;
    return motsFiables(Lecteur::motsDeLaPage(*page, echelle(taille)), rendue, reconnaitre);
}

}  // namespace tessane::Lecteur
