#pragma once
// `Appli`: the one application object of a run. It holds the window, the web view and the
// services the page reaches, and answers the web view's questions.

#include "bridge/services.hpp"
#include "common/horloge.hpp"
#include "store/disque.hpp"
#include "update/mise_a_jour.hpp"
#include "window/bureau_gtk.hpp"
#include "window/glib.hpp"
#include "window/menus_gtk.hpp"
#include "window/pages.hpp"
#include "window/paquet.hpp"

#include <memory>
#include <webkit2/webkit2.h>

namespace tessane {

class Appli {
public:
    // Creates the data store (and its folders); no window yet.
    explicit Appli(Paquet paquet);
    Appli(Appli const&) = delete;
    Appli& operator=(Appli const&) = delete;
    ~Appli();

    // Runs until the window is closed or the quit item is chosen; the exit status.
    int executer();

private:
    static void auDemarrage(GApplication* application, gpointer donnee) noexcept;
    static void aLActivation(GApplication* application, gpointer donnee) noexcept;
    void construire();
    [[nodiscard]] WebKitWebView* creerVue();
    void agir(ActionMenu action);

    static gboolean choisirFichiers(WebKitWebView* vue, WebKitFileChooserRequest* demande, gpointer donnee) noexcept;
    static void processusTermine(WebKitWebView* vue, WebKitWebProcessTerminationReason, gpointer) noexcept;
    static gboolean dialogueDeScript(WebKitWebView*, WebKitScriptDialog* dialogue, gpointer) noexcept;
    static gboolean chargementEchoue(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) noexcept;
    static gboolean cadreChange(GtkWidget*, GdkEvent*, gpointer donnee) noexcept;
    static gboolean fermeture(GtkWidget*, GdkEvent*, gpointer donnee) noexcept;
    static void detruite(GtkWidget*, gpointer donnee) noexcept;
    void retenirCadreBientot();
    void retenirCadreEnAttente() noexcept;
    void retenirCadre() noexcept;
    void quitterBientot();

    Paquet paquet_;
    HorlogeSysteme horloge_;
    Disque disque_;
    BoucleGlib boucle_;
    BureauGtk bureau_;
    Pages pages_;
    Agir agir_;
    std::unique_ptr<MiseAJour> maj_;
    std::unique_ptr<Services> services_;
    // Declared after the services so that they end first, finishing their work while
    // the services are still there.
    Travaux arrierePlan_;
    Travaux taches_;

    Objet<GtkApplication> application_;
    GtkWindow* fenetre_ = nullptr;
    WebKitWebView* vue_ = nullptr;
    guint cadreEnAttente_ = 0;
};

}  // namespace tessane
