#pragma once
// Application bundles: folders named "….app" that hold an "Info.json" describing them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessane {

// The bundles in the folder's tree, depth first in the order of the listing, hidden entries
// included; a bundle is not entered. Empty when the folder cannot be walked.
[[nodiscard]] std::vector<std::filesystem::path> applicationsDans(std::filesystem::path const& dossier) noexcept;

// What a bundle's "Info.json" says of it; a key that is absent or not a text is nothing.
struct InfoApplication {
    std::optional<std::string> identifiant;
    std::optional<std::string> versionCourte;
};

// Nothing when the folder does not open as a bundle: no readable "Info.json" holding a
// JSON object.
[[nodiscard]] std::optional<InfoApplication> lireInfoApplication(std::filesystem::path const& bundle) noexcept;

}  // namespace tessane
