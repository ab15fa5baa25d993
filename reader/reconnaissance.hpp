#pragma once
// Text recognition of one image, French then English, accurate mode, no dictionary correction.

#include "reader/image.hpp"
#include "reader/texte_lu.hpp"

#include <memory>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace tessane::Lecteur {

// A recogniser lent by the process's pool for as long as this object lives. Loading the
// language models takes a good part of a second, so recognisers are made once, at most one
// per core, and reused; while all are busy, the constructor waits for one.
class Reconnaisseur {
public:
    Reconnaisseur();
    ~Reconnaisseur();
    Reconnaisseur(Reconnaisseur const&) = delete;
    Reconnaisseur& operator=(Reconnaisseur const&) = delete;

    // The words of the image in reading order; raises the recogniser's failure.
    [[nodiscard]] std::vector<Mot> mots(Image const& image);

private:
    std::unique_ptr<tesseract::TessBaseAPI> moteur_;
};

}  // namespace tessane::Lecteur
