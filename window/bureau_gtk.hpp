#pragma once
// The bridge's panels, printing and file browser, on the window.

#include "bridge/bureau.hpp"
#include "window/glib.hpp"

#include <webkit2/webkit2.h>

namespace tessane {

class BureauGtk final : public Bureau {
public:
    BureauGtk() = default;
    BureauGtk(BureauGtk const&) = delete;
    BureauGtk& operator=(BureauGtk const&) = delete;
    ~BureauGtk() override = default;

    // The window and the view exist from launch to the end; the page cannot post before.
    void attacher(GtkWindow* fenetre, WebKitWebView* vue) noexcept;

    void choisirDossierSecours(Choix suite) override;
    void enregistrerSous(std::string const& nomPropose, Choix suite) override;
    void imprimer() override;
    [[nodiscard]] bool ouvrirDossier(std::filesystem::path const& dossier) override;

private:
    static void reponseImpression(GtkDialog* dialogue, gint code, gpointer donnee) noexcept;

    GtkWindow* fenetre_ = nullptr;
    WebKitWebView* vue_ = nullptr;
    // Shared for the run, as the user last left them.
    Objet<GtkPrintSettings> reglagesImpression_;
    Objet<GtkPageSetup> miseEnPage_;
};

}  // namespace tessane
