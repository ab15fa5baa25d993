#pragma once
// The wide UTF-8 reader of utf8_avx2.hpp, 64 bytes at a time with AVX-512 (byte instructions):
// half the instructions per byte where the processor has it.

// Its file alone is compiled for AVX-512 and uses nothing from the standard library's headers,
// for the same reason as the AVX2 one.

#include <cstddef>

namespace tessane {

// Whether the processor and the system support AVX-512 with byte instructions (defined with
// the byte-by-byte reader, not built for AVX-512).
[[nodiscard]] bool avx512Disponible() noexcept;

// Whether the whole text is valid UTF-8 (no cut sequence at its end). Only where
// avx512Disponible().
[[nodiscard]] bool utf8ValideAvx512(char const* texte, std::size_t taille) noexcept;

}  // namespace tessane
