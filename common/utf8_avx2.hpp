#pragma once
// UTF-8 validation 32 bytes at a time with AVX2 (the lookup method: three 16-entry tables
// classify each pair of adjacent bytes, and two saturating subtractions find where the third
// and fourth bytes of long sequences must be), for the data file's multi-megabyte texts.

// Its file alone is compiled for AVX2, and it uses nothing from the standard library's headers,
// so that no AVX2 copy of a shared inline function can end up in code that runs elsewhere.

#include <cstddef>

namespace tessane {

// Whether the processor has AVX2 (defined with the byte-by-byte reader, not built for AVX2).
[[nodiscard]] bool avx2Disponible() noexcept;

// Whether the whole text is valid UTF-8 (no cut sequence at its end). Only where
// avx2Disponible().
[[nodiscard]] bool utf8ValideAvx2(char const* texte, std::size_t taille) noexcept;

}  // namespace tessane
