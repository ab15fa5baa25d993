// The floor of the window's channel: the same kind of window and web view as the program's,
// with the engine's own message handler named "stockage", which answers every message at once
// with the message itself. The page's {"op": "enregistrer", "texte": …} carries its timings:
// the text goes to standard output and the window ends.
// Usage: banc_fenetre_nue <address of the page>

#include <cstdio>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace {

std::string proprieteTexte(JSCValue* objet, char const* nom)
{
    g_autoptr(JSCValue) valeur = jsc_value_object_get_property(objet, nom);
    if (valeur == nullptr || !jsc_value_is_string(valeur)) return {};
    g_autofree char* texte = jsc_value_to_string(valeur);
    return texte != nullptr ? texte : "";
}

gboolean messageRecu(WebKitUserContentManager*, JSCValue* corps, WebKitScriptMessageReply* reponse, gpointer) noexcept
{
    try {
        if (jsc_value_is_object(corps) && proprieteTexte(corps, "op") == "enregistrer") {
            auto const texte = proprieteTexte(corps, "texte");
            std::fwrite(texte.data(), 1, texte.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            g_autoptr(JSCValue) vrai = jsc_value_new_boolean(jsc_value_get_context(corps), TRUE);
            webkit_script_message_reply_return_value(reponse, vrai);
            gtk_main_quit();
            return TRUE;
        }
        webkit_script_message_reply_return_value(reponse, corps);
    } catch (...) {
        webkit_script_message_reply_return_error_message(reponse, "Demande refusée");
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fputs("usage : banc_fenetre_nue <adresse de la page>\n", stderr);
        return 2;
    }
    WebKitWebContext* contexte = webkit_web_context_new();
    WebKitUserContentManager* contenu = webkit_user_content_manager_new();
    g_signal_connect(contenu, "script-message-with-reply-received::stockage", G_CALLBACK(messageRecu), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(contenu, "stockage", nullptr);
    auto* const vue = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager", contenu, nullptr));
    g_object_unref(contexte);
    g_object_unref(contenu);

    auto* const fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenetre), "Banc");
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 1180, 820);
    gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(fenetre);
    webkit_web_view_load_uri(vue, argv[1]);
    gtk_main();
    return 0;
}
