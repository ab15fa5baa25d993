#pragma once
// File panels modal to the window, each answered exactly once: with the chosen locations,
// or with nothing when cancelled or closed.

#include "product/constantes.hpp"

#include <filesystem>
#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace tessane {

struct ReglagesPanneau {
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string titre{NOM_OUTIL};
    std::string bouton;      // the confirm button's title
    std::string message;     // shown above the browser; none when empty
    std::string nomPropose;  // save panels
    bool plusieurs = false;
    bool creerDossiers = false;
};

using FinPanneau = std::function<void(std::vector<std::filesystem::path>)>;

// Shows the panel and returns at once; `fin` runs later on the main thread, after the panel
// has closed.
void montrerPanneau(GtkWindow* fenetre, ReglagesPanneau const& reglages, FinPanneau fin);

}  // namespace tessane
