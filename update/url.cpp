#include "update/transfert.hpp"

#include <curl/curl.h>
#include <memory>

namespace tessane {

namespace {

struct LibererUrl {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using PoigneeUrl = std::unique_ptr<CURLU, LibererUrl>;

std::optional<std::string> partie(CURLU* url, CURLUPart quoi)
{
    char* texte = nullptr;
    if (curl_url_get(url, quoi, &texte, 0) != CURLUE_OK || texte == nullptr) return std::nullopt;
    std::string resultat(texte);
    curl_free(texte);
    return resultat;
}

std::optional<Url> decomposer(CURLU* url)
{
    auto schema = partie(url, CURLUPART_SCHEME);
    if (!schema) return std::nullopt;
    Url resultat{
        .schema = std::move(*schema), .hote = partie(url, CURLUPART_HOST), .port = std::nullopt, .chemin = "/"};
    if (auto const port = partie(url, CURLUPART_PORT)) resultat.port = std::stoi(*port);
    if (auto chemin = partie(url, CURLUPART_PATH); chemin && !chemin->empty()) resultat.chemin = std::move(*chemin);
    if (auto const requete = partie(url, CURLUPART_QUERY)) resultat.chemin += "?" + *requete;
    return resultat;
}

}  // namespace

std::optional<Url> lireUrl(std::string_view texte)
{
    PoigneeUrl const url(curl_url());
    if (!url) return std::nullopt;
    // Any scheme parses, so that the redirect rule is the one to refuse, say, http.
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(texte).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return decomposer(url.get());
}

std::optional<std::string> resoudreUrl(std::string const& depuis, std::string const& lieu)
{
    PoigneeUrl const url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, depuis.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, lieu.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return partie(url.get(), CURLUPART_URL);
}

bool suivreRedirection(Url const& base, std::optional<Url> const& nouvelle) noexcept
{
    return nouvelle && nouvelle->schema == base.schema && nouvelle->hote == base.hote && nouvelle->port == base.port;
}

std::string adresse(Url const& base, std::string_view chemin)
{
    auto texte = base.schema + "://" + base.hote.value_or("");
    if (base.port) texte += ":" + std::to_string(*base.port);
    auto dossier = std::string_view(base.chemin).substr(0, base.chemin.find('?'));
    while (!dossier.empty() && dossier.back() == '/') dossier.remove_suffix(1);
    while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
    return texte + std::string(dossier) + "/" + std::string(chemin);
}

}  // namespace tessane
