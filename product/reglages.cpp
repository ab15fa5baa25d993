#include "product/reglages.hpp"

#include "common/fichiers.hpp"
#include "product/constantes.hpp"

#include <glib.h>
#include <mutex>
#include <nlohmann/json.hpp>

namespace tessane {

namespace {

nlohmann::json reglages(std::filesystem::path const& fichier) noexcept
{
    try {
        auto const texte = fichiers::lireSiPresent(fichier);
        if (!texte) return nlohmann::json::object();
        auto lu = nlohmann::json::parse(*texte, nullptr, false);
        return lu.is_object() ? lu : nlohmann::json::object();
    } catch (...) {
        return nlohmann::json::object();
    }
}

// The window writes its frame from the main thread while an update records its versions from
// a worker: each write reads the whole file and puts it back, so two at once would lose one.
std::mutex ecriture;

void remplacer(std::filesystem::path const& fichier, std::string_view nom, nlohmann::json valeur)
{
    std::lock_guard const verrou{ecriture};
    auto tout = reglages(fichier);
    tout[std::string(nom)] = std::move(valeur);
    fichiers::creerDossiers(fichier.parent_path());
    fichiers::ecrireAtomique(fichier, tout.dump());
}

}  // namespace

std::filesystem::path fichierReglages()
{
    return std::filesystem::path(g_get_user_config_dir()) / NOM_OUTIL / "reglages.json";
}

std::optional<CadreFenetre> lireCadre(std::filesystem::path const& fichier, std::string_view nom) noexcept
{
    auto const tout = reglages(fichier);
    auto const cadre = tout.find(nom);
    if (cadre == tout.end() || !cadre->is_object()) return std::nullopt;
    try {
        CadreFenetre c{.x = cadre->at("x").get<int>(),
                       .y = cadre->at("y").get<int>(),
                       .largeur = cadre->at("largeur").get<int>(),
                       .hauteur = cadre->at("hauteur").get<int>()};
        if (c.largeur <= 0 || c.hauteur <= 0) return std::nullopt;
        return c;
    } catch (...) {
        return std::nullopt;
    }
}

void ecrireCadre(std::filesystem::path const& fichier, std::string_view nom, CadreFenetre const& cadre)
{
    remplacer(fichier, nom, {{"x", cadre.x}, {"y", cadre.y}, {"largeur", cadre.largeur}, {"hauteur", cadre.hauteur}});
}

std::optional<std::string> lireTexteReglage(std::filesystem::path const& fichier, std::string_view nom) noexcept
{
    try {
        auto const tout = reglages(fichier);
        auto const valeur = tout.find(nom);
        if (valeur == tout.end() || !valeur->is_string()) return std::nullopt;
        return valeur->get<std::string>();
    } catch (...) {
        return std::nullopt;
    }
}

void ecrireTexteReglage(std::filesystem::path const& fichier, std::string_view nom, std::string_view texte)
{
    remplacer(fichier, nom, std::string(texte));
}

}  // namespace tessane
