#pragma once
// File-name rules on plain texts, as the user's documents name themselves.

#include <string>
#include <string_view>

namespace tessane {

// The text after the last "/", trailing slashes ignored; "/" for a text of slashes only.
[[nodiscard]] std::string_view dernierComposant(std::string_view chemin) noexcept;

struct NomDecoupe {
    std::string_view radical;    // the name without its extension
    std::string_view extension;  // after the last ".", without it; empty when there is none
};
[[nodiscard]] NomDecoupe decouperNom(std::string_view nom) noexcept;

[[nodiscard]] std::string minusculesAscii(std::string_view texte);

}  // namespace tessane
