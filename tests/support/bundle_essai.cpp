#include "tests/support/bundle_essai.hpp"

#include "tests/support/fichiers.hpp"
#include "update/applications.hpp"

#include <nlohmann/json.hpp>

namespace tessane::test {

void faireBundle(std::filesystem::path const& bundle, std::string const& version,
                 std::optional<std::string> const& identifiant)
{
    namespace fs = std::filesystem;
    fs::create_directories(bundle / "app");
    nlohmann::json info{{"nom", "Tessane"}, {"versionCourte", version}, {"programme", "tessane"}};
    if (identifiant) info["identifiant"] = *identifiant;
    poser(bundle / "Info.json", info.dump());
    poser(bundle / "tessane", "#!/bin/sh\necho " + version + "\n");
    fs::permissions(bundle / "tessane", fs::perms(0755));
    poser(bundle / "app" / "index.html", "<!doctype html><title>Tessane " + version + "</title>");
    fs::create_directory_symlink("app", bundle / "Resources");
}

std::string versionDe(std::filesystem::path const& bundle)
{
    auto const info = lireInfoApplication(bundle);
    return info && info->versionCourte ? *info->versionCourte : "(aucune)";
}

}  // namespace tessane::test
