#include "window/bureau_gtk.hpp"

#include "product/constantes.hpp"
#include "window/panneaux.hpp"
#include "window/systeme.hpp"

#include <gtk/gtkunixprint.h>

namespace tessane {

namespace {

FinPanneau premierChoix(Bureau::Choix suite)
{
    return [suite = std::move(suite)](std::vector<std::filesystem::path> chemins) {
        suite(chemins.empty() ? std::nullopt : std::optional(std::move(chemins.front())));
    };
}

}  // namespace

void BureauGtk::attacher(GtkWindow* fenetre, WebKitWebView* vue) noexcept
{
    fenetre_ = fenetre;
    vue_ = vue;
}

void BureauGtk::choisirDossierSecours(Choix suite)
{
    ReglagesPanneau reglages;
    reglages.action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    reglages.bouton = "Choisir ce dossier";
    reglages.message = "Dossier des sauvegardes automatiques (de préférence sur une clé USB ou un disque à part)";
    reglages.creerDossiers = true;
    montrerPanneau(fenetre_, reglages, premierChoix(std::move(suite)));
}

void BureauGtk::enregistrerSous(std::string const& nomPropose, Choix suite)
{
    ReglagesPanneau reglages;
    reglages.action = GTK_FILE_CHOOSER_ACTION_SAVE;
    reglages.bouton = "_Enregistrer";
    reglages.nomPropose = nomPropose;
    reglages.creerDossiers = true;
    montrerPanneau(fenetre_, reglages, premierChoix(std::move(suite)));
}

// The dialog shows now and the page gets its answer at once; printing starts, if the user
// confirms, from the dialog's answer.
void BureauGtk::imprimer()
{
    auto* const dialogue = gtk_print_unix_dialog_new(nullptr, fenetre_);
    auto* const impression = GTK_PRINT_UNIX_DIALOG(dialogue);
    gtk_window_set_modal(GTK_WINDOW(dialogue), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialogue), TRUE);
    gtk_print_unix_dialog_set_embed_page_setup(impression, TRUE);
    gtk_print_unix_dialog_set_manual_capabilities(
        impression, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                                      GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                                      GTK_PRINT_CAPABILITY_SCALE));
    if (reglagesImpression_) gtk_print_unix_dialog_set_settings(impression, reglagesImpression_.get());
    if (miseEnPage_) gtk_print_unix_dialog_set_page_setup(impression, miseEnPage_.get());
    g_signal_connect(dialogue, "response", G_CALLBACK(reponseImpression), this);
    gtk_widget_show(dialogue);
}

void BureauGtk::reponseImpression(GtkDialog* dialogue, gint code, gpointer donnee) noexcept
{
    auto& bureau = *static_cast<BureauGtk*>(donnee);
    auto* const impression = GTK_PRINT_UNIX_DIALOG(dialogue);
    if (code == GTK_RESPONSE_OK) {
        GtkPrintSettings* reglages = gtk_print_unix_dialog_get_settings(impression);
        if (auto* imprimante = gtk_print_unix_dialog_get_selected_printer(impression); imprimante != nullptr)
            gtk_print_settings_set_printer(reglages, gtk_printer_get_name(imprimante));
        bureau.reglagesImpression_ = garder(reglages);
        bureau.miseEnPage_ = referencer(gtk_print_unix_dialog_get_page_setup(impression));

        // The engine lays the page out again at the paper's printable width: the content is
        // scaled to fit the width and cut into as many pages as its height needs.
        WebKitPrintOperation* operation = webkit_print_operation_new(bureau.vue_);
        webkit_print_operation_set_print_settings(operation, bureau.reglagesImpression_.get());
        webkit_print_operation_set_page_setup(operation, bureau.miseEnPage_.get());
        // The operation lives until it has finished.
        connecter<void(WebKitPrintOperation*)>(operation, "finished",
                                               [](WebKitPrintOperation* o) { g_object_unref(o); });
        webkit_print_operation_print(operation);
    }
    gtk_widget_destroy(GTK_WIDGET(dialogue));
}

bool BureauGtk::ouvrirDossier(std::filesystem::path const& dossier)
{
    g_autofree char* adresse = g_filename_to_uri(dossier.c_str(), nullptr, nullptr);
    return adresse != nullptr && ouvrirAvecLeSysteme(adresse);
}

}  // namespace tessane
