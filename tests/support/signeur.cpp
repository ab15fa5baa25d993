#include "tests/support/signeur.hpp"

namespace tessane::test {

std::string depuisHex(std::string_view hex)
{
    std::string octets;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        octets.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return octets;
}

}  // namespace tessane::test
