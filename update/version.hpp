#pragma once
// Version texts (three groups of 1 to 3 digits), their comparison, the version in an
// application's file name.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessane {

using NombresVersion = std::array<int, 3>;

[[nodiscard]] std::optional<NombresVersion> nombresVersion(std::string_view texte) noexcept;
// −1, 0 or 1; 0 also when either side is not a version text.
[[nodiscard]] int comparerVersions(std::string_view a, std::string_view b) noexcept;
// The leftmost version text followed by ".app" at the very end of the name.
[[nodiscard]] std::optional<std::string> versionDuNom(std::string_view nom);

}  // namespace tessane
