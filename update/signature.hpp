#pragma once
// ECDSA P-256 with SHA-256, over raw signatures (r then s, 32 bytes each, big-endian) and
// public keys in uncompressed X9.63 form (0x04, x, y).

#include <string>
#include <string_view>

namespace tessane {

// Whether the key is a valid point of P-256 in X9.63 form.
[[nodiscard]] bool cleValable(std::string_view cleX963);

// Whether `signature` signs `message` under the key. Any malformed input is simply false.
[[nodiscard]] bool signatureValable(std::string_view cleX963, std::string_view signature, std::string_view message);

}  // namespace tessane
