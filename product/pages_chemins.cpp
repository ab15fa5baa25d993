#include "product/pages_chemins.hpp"

#include "common/chemins.hpp"
#include "common/fichiers.hpp"
#include "common/texte.hpp"
#include "product/constantes.hpp"

#include <exception>

namespace tessane::pages {

namespace {

// The path of an address: after the scheme and the host, before the query or the fragment.
std::string_view cheminDeLAdresse(std::string_view adresse) noexcept
{
    auto const schema = adresse.find(':');
    if (schema != std::string_view::npos) adresse.remove_prefix(schema + 1);
    adresse = adresse.substr(0, adresse.find_first_of("?#"));
    if (adresse.starts_with("//")) {
        auto const barre = adresse.find('/', 2);
        adresse = barre == std::string_view::npos ? std::string_view{} : adresse.substr(barre);
    }
    return adresse;
}

int chiffreHexa(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decoded once only: "%252e" names a file "%2e", never "..".
std::optional<std::string> decoder(std::string_view texte)
{
    std::string resultat;
    resultat.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] != '%') {
            resultat.push_back(texte[i]);
            continue;
        }
        if (i + 2 >= texte.size()) return std::nullopt;
        int const fort = chiffreHexa(texte[i + 1]);
        int const faible = chiffreHexa(texte[i + 2]);
        if (fort < 0 || faible < 0) return std::nullopt;
        resultat.push_back(static_cast<char>(fort * 16 + faible));
        i += 2;
    }
    // A NUL would cut the path short at the system and name another file.
    if (resultat.find('\0') != std::string::npos || !utf8Valide(resultat)) return std::nullopt;
    return resultat;
}

// "/a//b/./c/../d" becomes "/a/b/d"; ".." at the top stays at the top.
std::string normaliser(std::string_view chemin)
{
    std::vector<std::string_view> segments;
    while (!chemin.empty()) {
        auto const barre = chemin.find('/');
        auto const segment = chemin.substr(0, barre);
        chemin = barre == std::string_view::npos ? std::string_view{} : chemin.substr(barre + 1);
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string resultat;
    for (auto const segment : segments) {
        resultat += '/';
        resultat += segment;
    }
    return resultat.empty() ? "/" : resultat;
}

}  // namespace

std::optional<std::filesystem::path> fichierDemande(std::filesystem::path const& racine, std::string_view adresse)
{
    auto const decode = decoder(cheminDeLAdresse(adresse));
    if (!decode) return std::nullopt;
    auto const base = normaliser(std::filesystem::absolute(racine).native());
    auto fichier = normaliser(base + "/" + *decode);
    auto const prefixe = base == "/" ? base : base + "/";
    if (fichier.size() <= prefixe.size() || !fichier.starts_with(prefixe)) return std::nullopt;
    return std::filesystem::path(std::move(fichier));
}

std::string typeContenu(std::string_view nomFichier)
{
    auto const extension = decouperNom(dernierComposant(nomFichier)).extension;
    return std::string(typeMime(extension).value_or("application/octet-stream")) + "; charset=utf-8";
}

std::vector<std::pair<std::string, std::string>> PageServie::entetes() const
{
    return {{"Content-Type", typeContenu}, {"Content-Length", std::to_string(octets.size())}};
}

std::optional<PageServie> servir(std::filesystem::path const& racine, std::string_view adresse)
{
    auto const fichier = fichierDemande(racine, adresse);
    if (!fichier) return std::nullopt;
    try {
        auto octets = fichiers::lireSiPresent(*fichier);
        if (!octets) return std::nullopt;
        return PageServie{.statut = 200, .typeContenu = typeContenu(fichier->native()), .octets = std::move(*octets)};
    } catch (std::exception const&) {
        // A folder or an unreadable file is answered like a missing one.
        return std::nullopt;
    }
}

}  // namespace tessane::pages
