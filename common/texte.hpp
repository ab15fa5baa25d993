#pragma once
// Text helpers: UTF-8 validity and characters as the user perceives them.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tessane {

[[nodiscard]] bool utf8Valide(std::string_view texte) noexcept;

// The length of the text's longest prefix made of whole valid sequences, leaving out a
// sequence that the end of the text cuts short (it may be completed by what follows);
// nothing when an invalid sequence comes first.
[[nodiscard]] std::optional<std::size_t> prefixeUtf8Valide(std::string_view texte) noexcept;

// Number of user-perceived characters (extended grapheme clusters): "é" written as
// e plus a combining accent counts as one.
[[nodiscard]] std::size_t nombreGraphemes(std::string_view texte);

// The text's first `n` user-perceived characters.
[[nodiscard]] std::string_view premiersGraphemes(std::string_view texte, std::size_t n);

// Without the white space and line breaks at both ends.
[[nodiscard]] std::string_view rogner(std::string_view texte) noexcept;
// Split at every `separateur`, empty pieces kept: "a..b" gives "a", "", "b".
[[nodiscard]] std::vector<std::string_view> morceaux(std::string_view texte, char separateur);

}  // namespace tessane
