#include "window/panneaux.hpp"

#include "window/glib.hpp"

#include <memory>
#include <utility>

namespace tessane {

namespace {

std::vector<std::filesystem::path> choisis(GtkFileChooser* panneau)
{
    std::vector<std::filesystem::path> chemins;
    GSList* noms = gtk_file_chooser_get_filenames(panneau);
    for (GSList* n = noms; n != nullptr; n = n->next) {
        chemins.emplace_back(static_cast<char const*>(n->data));
        g_free(n->data);
    }
    g_slist_free(noms);
    return chemins;
}

}  // namespace

void montrerPanneau(GtkWindow* fenetre, ReglagesPanneau const& reglages, FinPanneau fin)
{
    auto* const dialogue =
        gtk_file_chooser_dialog_new(reglages.titre.c_str(), fenetre, reglages.action, "_Annuler", GTK_RESPONSE_CANCEL,
                                    reglages.bouton.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    auto* const panneau = GTK_FILE_CHOOSER(dialogue);
    gtk_window_set_modal(GTK_WINDOW(dialogue), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialogue), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialogue), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_select_multiple(panneau, reglages.plusieurs ? TRUE : FALSE);
    gtk_file_chooser_set_create_folders(panneau, reglages.creerDossiers ? TRUE : FALSE);
    if (reglages.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(panneau, TRUE);
        gtk_file_chooser_set_current_name(panneau, reglages.nomPropose.c_str());
    }
    if (!reglages.message.empty()) {
        auto* const zone = gtk_dialog_get_content_area(GTK_DIALOG(dialogue));
        auto* const texte = gtk_label_new(reglages.message.c_str());
        gtk_label_set_line_wrap(GTK_LABEL(texte), TRUE);
        gtk_widget_set_margin_top(texte, 8);
        gtk_widget_set_margin_bottom(texte, 8);
        gtk_box_pack_start(GTK_BOX(zone), texte, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(zone), texte, 0);
        gtk_widget_show(texte);
    }
    // A panel destroyed without an answer (the window closing) drops `fin` unanswered; what
    // it holds answers for itself then.
    connecter<void(GtkDialog*, gint)>(
        dialogue, "response", [fin = std::move(fin)](GtkDialog* ferme, gint code) mutable {
            if (!fin) return;
            auto finir = std::exchange(fin, nullptr);
            auto chemins =
                code == GTK_RESPONSE_ACCEPT ? choisis(GTK_FILE_CHOOSER(ferme)) : std::vector<std::filesystem::path>{};
            gtk_widget_destroy(GTK_WIDGET(ferme));
            finir(std::move(chemins));
        });
    gtk_widget_show(dialogue);
}

}  // namespace tessane
