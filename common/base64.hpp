#pragma once
// Standard base64 (RFC 4648, section 4), with "=" padding and no line breaks, and base64url.

#include <optional>
#include <string>
#include <string_view>

namespace tessane {

[[nodiscard]] std::string encoderBase64(std::string_view octets);

// Strict: the length is a multiple of four, "=" only as the last one or two characters,
// and any other character outside the alphabet (a line break included) refuses the text.
[[nodiscard]] std::optional<std::string> decoderBase64(std::string_view texte);

// Base64url (RFC 4648, section 5) without padding, as signed texts carry it.
[[nodiscard]] std::string versB64url(std::string_view octets);
// Nothing for "=", white space, a character outside the alphabet or an impossible length.
[[nodiscard]] std::optional<std::string> depuisB64url(std::string_view texte);

}  // namespace tessane
