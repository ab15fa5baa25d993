#pragma once
// A small application bundle for the updater's tests: "Info.json", the program "tessane"
// (executable), a page folder "app" and a link "Resources" to it.

#include <filesystem>
#include <optional>
#include <string>

namespace tessane::test {

inline constexpr char const* IDENTIFIANT = "fr.tessane.Tessane";

// Makes the bundle at `bundle` (its parents too), unsealed. "tessane" prints the version.
void faireBundle(std::filesystem::path const& bundle, std::string const& version,
                 std::optional<std::string> const& identifiant = IDENTIFIANT);

// The "versionCourte" that the bundle's Info.json holds, or "(aucune)".
[[nodiscard]] std::string versionDe(std::filesystem::path const& bundle);

}  // namespace tessane::test
