#pragma once
// What the web process extension and the window say to each other about one page message:
// the posted body with the facts about its frame, then the reply. Shared by both sides.

#include "bridge/reponse.hpp"

#include <glib.h>
#include <optional>
#include <string>

namespace tessane {

inline constexpr char const* NOM_CANAL = "stockage";

struct Envoi {
    std::string corps;      // the body, as JSON
    bool principal = false;  // posted by the main frame
    std::string protocole;  // the sending document's scheme; empty for an opaque origin
};

inline constexpr char const* FORME_ENVOI = "(sbs)";
inline constexpr char const* FORME_REPONSE = "(bs)";

[[nodiscard]] inline GVariant* ecrireEnvoi(Envoi const& e)
{
    return g_variant_new(FORME_ENVOI, e.corps.c_str(), e.principal ? TRUE : FALSE, e.protocole.c_str());
}

[[nodiscard]] inline std::optional<Envoi> lireEnvoi(GVariant* v)
{
    if (v == nullptr || !g_variant_is_of_type(v, G_VARIANT_TYPE(FORME_ENVOI))) return std::nullopt;
    char const* corps = nullptr;
    gboolean principal = FALSE;
    char const* protocole = nullptr;
    g_variant_get(v, "(&sb&s)", &corps, &principal, &protocole);
    return Envoi{.corps = corps, .principal = principal != FALSE, .protocole = protocole};
}

struct ReponseCanal {
    bool erreur = false;
    std::string contenu;  // the error text, or the value as JSON
};

[[nodiscard]] inline GVariant* ecrireReponse(ReponseCanal const& r)
{
    return g_variant_new(FORME_REPONSE, r.erreur ? TRUE : FALSE, r.contenu.c_str());
}

[[nodiscard]] inline std::optional<ReponseCanal> lireReponse(GVariant* v)
{
    if (v == nullptr || !g_variant_is_of_type(v, G_VARIANT_TYPE(FORME_REPONSE))) return std::nullopt;
    gboolean erreur = FALSE;
    char const* contenu = nullptr;
    g_variant_get(v, "(b&s)", &erreur, &contenu);
    return ReponseCanal{.erreur = erreur != FALSE, .contenu = contenu};
}

}  // namespace tessane
