#pragma once
// Text helpers: UTF-8 validity and characters as the user perceives them.

#include <cstddef>
#include <string_view>

namespace tessane {

[[nodiscard]] bool utf8Valide(std::string_view texte) noexcept;

// Number of user-perceived characters (extended grapheme clusters): "é" written as
// e plus a combining accent counts as one.
[[nodiscard]] std::size_t nombreGraphemes(std::string_view texte);

// The text's first `n` user-perceived characters.
[[nodiscard]] std::string_view premiersGraphemes(std::string_view texte, std::size_t n);

}  // namespace tessane
