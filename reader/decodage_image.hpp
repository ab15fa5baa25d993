#pragma once
// Image files (PNG, JPEG, WebP, GIF, HEIC/HEIF and the other raster formats of the decoder).

#include "reader/image.hpp"

#include <string_view>

namespace tessane::Lecteur {

inline constexpr int COTE_IMAGE_MAX = 4000;

// The file's first image, upright as its orientation tag says, its longer side brought down
// to `coteMax` pixels (never enlarged); refuses with Illisible what cannot be decoded.
[[nodiscard]] Image decoderImage(std::string_view octets, int coteMax = COTE_IMAGE_MAX);

}  // namespace tessane::Lecteur
