#include "update/applications.hpp"

#include "common/fichiers.hpp"

#include <nlohmann/json.hpp>

namespace tessane {

namespace {

void parcourir(std::filesystem::path const& dossier, std::vector<std::filesystem::path>& trouvees)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it{dossier, ec}, fin; !ec && it != fin; it.increment(ec)) {
        auto const& chemin = it->path();
        if (chemin.extension() == ".app") {
            trouvees.push_back(chemin);
        } else if (std::error_code e; it->is_directory(e) && !it->is_symlink(e)) {
            parcourir(chemin, trouvees);
        }
    }
}

std::optional<std::string> texte(nlohmann::json const& objet, char const* cle)
{
    auto const trouve = objet.find(cle);
    if (trouve == objet.end() || !trouve->is_string()) return std::nullopt;
    return trouve->get<std::string>();
}

}  // namespace

std::vector<std::filesystem::path> applicationsDans(std::filesystem::path const& dossier) noexcept
{
    std::vector<std::filesystem::path> trouvees;
    try {
        parcourir(dossier, trouvees);
    } catch (...) {
        trouvees.clear();
    }
    return trouvees;
}

std::optional<InfoApplication> lireInfoApplication(std::filesystem::path const& bundle) noexcept
{
    try {
        auto const contenu = fichiers::lireSiPresent(bundle / "Info.json");
        if (!contenu) return std::nullopt;
        auto const objet = nlohmann::json::parse(*contenu, nullptr, false);
        if (objet.is_discarded() || !objet.is_object()) return std::nullopt;
        return InfoApplication{.identifiant = texte(objet, "identifiant"),
                               .versionCourte = texte(objet, "versionCourte")};
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace tessane
