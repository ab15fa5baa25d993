#include "window/systeme.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

namespace tessane {

bool ouvrirAvecLeSysteme(std::string const& adresse) noexcept
{
    g_autoptr(GdkAppLaunchContext) contexte = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_autoptr(GError) erreur = nullptr;
    return g_app_info_launch_default_for_uri(adresse.c_str(), G_APP_LAUNCH_CONTEXT(contexte), &erreur);
}

}  // namespace tessane
