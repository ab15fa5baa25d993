#include "update/sceau.hpp"

#include "common/base64.hpp"
#include "common/empreinte.hpp"
#include "common/fichiers.hpp"
#include "common/texte.hpp"
#include "update/liens.hpp"
#include "update/signature.hpp"
#include "update/version.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tessane {

namespace {

using Type = EntreeSceau::Type;

constexpr std::array<std::pair<Type, std::string_view>, 3> NOMS_TYPES{{
    {Type::fichier, "fichier"},
    {Type::dossier, "dossier"},
    {Type::lien, "lien"},
}};

std::string_view nomType(Type type)
{
    for (auto const& [t, nom] : NOMS_TYPES) {
        if (t == type) return nom;
    }
    throw std::logic_error("type d’entrée inconnu");
}

std::optional<Type> typeNomme(std::string_view nom)
{
    for (auto const& [t, n] : NOMS_TYPES) {
        if (n == nom) return t;
    }
    return std::nullopt;
}

std::string cibleDuLien(std::filesystem::path const& lien)
{
    char cible[PATH_MAX];
    auto const n = ::readlink(lien.c_str(), cible, sizeof cible);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof cible) throw std::runtime_error("lien illisible");
    return {cible, static_cast<std::size_t>(n)};
}

EntreeSceau decrire(std::filesystem::path const& chemin, std::string relatif)
{
    struct stat info {};
    if (::lstat(chemin.c_str(), &info) != 0) throw std::runtime_error("entrée illisible");
    auto const mode = static_cast<unsigned>(info.st_mode) & 07777U;
    if (S_ISREG(info.st_mode)) return {std::move(relatif), Type::fichier, mode, empreinteFichier(chemin)};
    if (S_ISDIR(info.st_mode)) return {std::move(relatif), Type::dossier, mode, {}};
    if (S_ISLNK(info.st_mode)) return {std::move(relatif), Type::lien, 0, cibleDuLien(chemin)};
    throw std::runtime_error("entrée d’un type qui ne se scelle pas");
}

bool liensInterieurs(std::filesystem::path const& bundle, std::vector<EntreeSceau> const& entrees)
{
    return std::all_of(entrees.begin(), entrees.end(),
                       [&](EntreeSceau const& e) { return e.type != Type::lien || resteDans(bundle, e.chemin); });
}

nlohmann::json versJson(std::vector<EntreeSceau> const& entrees)
{
    auto liste = nlohmann::json::array();
    for (auto const& e : entrees) {
        nlohmann::json objet{{"chemin", e.chemin}, {"type", nomType(e.type)}, {"mode", e.mode}};
        if (e.type == Type::fichier) objet["sha256"] = e.contenu;
        if (e.type == Type::lien) objet["cible"] = e.contenu;
        liste.push_back(std::move(objet));
    }
    return liste;
}

// Nothing when the JSON is not an inventory.
std::optional<std::vector<EntreeSceau>> depuisJson(std::string_view octets)
{
    auto const liste = nlohmann::json::parse(octets, nullptr, false);
    if (liste.is_discarded() || !liste.is_array()) return std::nullopt;
    std::vector<EntreeSceau> entrees;
    for (auto const& objet : liste) {
        if (!objet.is_object()) return std::nullopt;
        auto const chemin = objet.find("chemin");
        auto const type = objet.find("type");
        auto const mode = objet.find("mode");
        if (chemin == objet.end() || !chemin->is_string() || type == objet.end() || !type->is_string() ||
            mode == objet.end() || !mode->is_number_unsigned() || mode->get<std::uint64_t>() > 07777U) {
            return std::nullopt;
        }
        auto const t = typeNomme(type->get<std::string>());
        if (!t) return std::nullopt;
        EntreeSceau e{chemin->get<std::string>(), *t, mode->get<unsigned>(), {}};
        char const* const cle = *t == Type::fichier ? "sha256" : *t == Type::lien ? "cible" : nullptr;
        if (cle != nullptr) {
            auto const contenu = objet.find(cle);
            if (contenu == objet.end() || !contenu->is_string()) return std::nullopt;
            e.contenu = contenu->get<std::string>();
        }
        entrees.push_back(std::move(e));
    }
    std::sort(entrees.begin(), entrees.end(), [](auto const& a, auto const& b) { return a.chemin < b.chemin; });
    return entrees;
}

}  // namespace

std::vector<EntreeSceau> inventaireBundle(std::filesystem::path const& bundle)
{
    std::vector<EntreeSceau> entrees;
    std::filesystem::recursive_directory_iterator it{bundle};
    for (; it != std::filesystem::recursive_directory_iterator{}; ++it) {
        auto relatif = it->path().lexically_relative(bundle).generic_string();
        if (relatif == NOM_SCEAU) continue;
        entrees.push_back(decrire(it->path(), std::move(relatif)));
    }
    std::sort(entrees.begin(), entrees.end(), [](auto const& a, auto const& b) { return a.chemin < b.chemin; });
    return entrees;
}

std::string partieSignee(std::filesystem::path const& bundle)
{
    auto const entrees = inventaireBundle(bundle);
    if (!liensInterieurs(bundle, entrees)) throw std::runtime_error("un lien mène hors de l’application");
    return std::string(MAGIE_SCEAU) + "." + versB64url(versJson(entrees).dump());
}

std::string texteSceau(std::string_view signee, std::string_view signature)
{
    return std::string(signee) + "." + versB64url(signature);
}

bool sceauValable(std::filesystem::path const& bundle, std::string_view cleX963) noexcept
{
    try {
        struct stat info {};
        auto const fichier = bundle / NOM_SCEAU;
        if (::lstat(bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        if (::lstat(fichier.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        auto const texte = fichiers::lire(fichier);
        auto const parties = morceaux(texte, '.');
        if (parties.size() != 3 || parties[0] != MAGIE_SCEAU) return false;
        auto const inventaire = depuisB64url(parties[1]);
        auto const signature = depuisB64url(parties[2]);
        if (!inventaire || !signature) return false;
        auto const signee = std::string(MAGIE_SCEAU) + "." + std::string(parties[1]);
        if (!signatureValable(cleX963, *signature, signee)) return false;
        auto const listees = depuisJson(*inventaire);
        if (!listees) return false;
        auto const presentes = inventaireBundle(bundle);
        return *listees == presentes && liensInterieurs(bundle, presentes);
    } catch (...) {
        return false;
    }
}

}  // namespace tessane
