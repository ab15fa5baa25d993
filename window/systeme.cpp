#include "window/systeme.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

namespace tessane {

bool ouvrirAvecLeSysteme(std::string const& adresse) noexcept
{
    auto* const contexte = gdk_display_get_app_launch_context(gdk_display_get_default());
    GError* erreur = nullptr;
    bool const ouvert = g_app_info_launch_default_for_uri(adresse.c_str(), G_APP_LAUNCH_CONTEXT(contexte), &erreur);
    if (erreur != nullptr) g_error_free(erreur);
    g_object_unref(contexte);
    return ouvert;
}

}  // namespace tessane
