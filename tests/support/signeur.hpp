#pragma once
// A P-256 key pair made for a test: the maker's own key, so that the tests sign exactly as
// the maker's tool does.

#include "tools/fabricant/fabrication.hpp"

#include <string>
#include <string_view>

namespace tessane::test {

class Signeur : public fabrication::ClePrivee {
public:
    Signeur() : ClePrivee(ClePrivee::nouvelle()) {}
};

// The bytes of a hexadecimal text (test vectors).
[[nodiscard]] std::string depuisHex(std::string_view hex);

}  // namespace tessane::test
