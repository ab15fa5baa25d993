#include "window/pages.hpp"

#include "product/pages_chemins.hpp"

#include <libsoup/soup.h>
#include <memory>

namespace tessane {

namespace {

// Every failure looks like a missing file, and reaches the web view only.
void repondreIntrouvable(WebKitURISchemeRequest* requete) noexcept
{
    g_autoptr(GError) erreur = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, "");
    webkit_uri_scheme_request_finish_error(requete, erreur);
}

}  // namespace

void Pages::enregistrer(WebKitWebContext* contexte)
{
    std::string const schema{SCHEMA_PAGES};
    webkit_web_context_register_uri_scheme(contexte, schema.c_str(), &Pages::requete, this, nullptr);
    auto* const securite = webkit_web_context_get_security_manager(contexte);
    webkit_security_manager_register_uri_scheme_as_secure(securite, schema.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, schema.c_str());
}

void Pages::requete(WebKitURISchemeRequest* requete, gpointer donnee) noexcept
{
    try {
        static_cast<Pages const*>(donnee)->repondre(requete);
    } catch (...) {
        repondreIntrouvable(requete);
    }
}

void Pages::repondre(WebKitURISchemeRequest* requete) const
{
    auto page = pages::servir(racine_, webkit_uri_scheme_request_get_uri(requete));
    if (!page) {
        repondreIntrouvable(requete);
        return;
    }
    auto const longueur = static_cast<gint64>(page->octets.size());
    auto* const texte = new std::string(std::move(page->octets));
    g_autoptr(GBytes) octets = g_bytes_new_with_free_func(
        texte->data(), texte->size(), [](gpointer t) noexcept { delete static_cast<std::string*>(t); }, texte);
    g_autoptr(GInputStream) flux = g_memory_input_stream_new_from_bytes(octets);
    g_autoptr(WebKitURISchemeResponse) reponse = webkit_uri_scheme_response_new(flux, longueur);
    webkit_uri_scheme_response_set_status(reponse, static_cast<guint>(page->statut), nullptr);
    webkit_uri_scheme_response_set_content_type(reponse, page->typeContenu.c_str());
    SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (auto const& [nom, valeur] : page->entetes()) {
        // libsoup keeps the length apart from the other headers: given as text, it reaches
        // the page as 0.
        if (g_ascii_strcasecmp(nom.c_str(), "Content-Length") == 0) {
            soup_message_headers_set_content_length(entetes, longueur);
        } else {
            soup_message_headers_replace(entetes, nom.c_str(), valeur.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(reponse, entetes);
    webkit_uri_scheme_request_finish_with_response(requete, reponse);
}

}  // namespace tessane
