#include "reader/lecteur.hpp"

#include "reader/decodage_image.hpp"
#include "reader/reconnaissance.hpp"
#include "reader/rendu_pdf.hpp"
#include "reader/repartition.hpp"

#include <algorithm>
#include <optional>

namespace tessane::Lecteur {

namespace {

Valeur page(Valeur mots)
{
    return Valeur{{"mots", std::move(mots)}};
}

// The pages are recognised in parallel, each thread with its own opened document (the PDF
// library is not made to be shared between threads) and at most one rendered page at a time.
Valeur lirePdf(std::string_view document)
{
    DocumentPdf const premier{document};
    auto const n = std::min(premier.pages(), PAGES_LUES);
    std::vector<std::optional<Valeur>> pages(n);
    repartir(n, [&](std::size_t rang) -> Travail {
        std::shared_ptr<DocumentPdf const> propre;
        return [&, rang, propre](std::size_t i) mutable {
            // The recogniser first: a page waiting for one has not been rendered yet.
            Reconnaisseur reconnaisseur;
            if (rang > 0 && !propre) propre = std::make_shared<DocumentPdf const>(document);
            auto const image = (rang == 0 ? premier : *propre).rendre(i);
            if (image) pages[i] = reconnaisseur.mots(*image);
        };
    });
    auto resultat = Valeur::array();
    for (auto& mots : pages)
        if (mots) resultat.push_back(page(std::move(*mots)));
    return resultat;
}

}  // namespace

Valeur lire(std::string_view document, std::string_view type)
{
    if (type == TYPE_PDF) return lirePdf(document);
    auto const image = decoderImage(document);
    return Valeur::array({page(mots(image))});
}

std::vector<Image> images(std::string_view document, std::string_view type)
{
    if (type != TYPE_PDF) return {decoderImage(document)};
    DocumentPdf const pdf{document};
    std::vector<Image> rendues;
    for (std::size_t i = 0; i < std::min(pdf.pages(), PAGES_LUES); ++i)
        if (auto image = pdf.rendre(i)) rendues.push_back(std::move(*image));
    return rendues;
}

Valeur mots(Image const& image)
{
    return Reconnaisseur{}.mots(image);
}

}  // namespace tessane::Lecteur
