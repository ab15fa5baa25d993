#pragma once
// Reading a message's arguments: texts, and the document in strict base64.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tessane {

class Arguments {
public:
    explicit Arguments(nlohmann::json const& corps) noexcept : corps_(corps) {}

    // The value when it is a text; the empty text when it is missing or of another kind.
    [[nodiscard]] std::string_view texte(std::string_view cle) const noexcept;
    // The value whatever its kind; null when it is missing.
    [[nodiscard]] nlohmann::json const& valeur(std::string_view cle) const noexcept;
    // "b64" decoded; refuses with "Fichier illisible" when it does not decode.
    [[nodiscard]] std::string octets() const;

private:
    nlohmann::json const& corps_;
};

}  // namespace tessane
