#pragma once
// The files a PDF carries as attachments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessane::Lecteur {

struct PieceJointe {
    std::string nom;
    std::string octets;
};

// The attachments of a PDF, or nothing when the bytes are not a PDF that opens.
[[nodiscard]] std::optional<std::vector<PieceJointe>> piecesJointes(std::string_view octets);

}  // namespace tessane::Lecteur
