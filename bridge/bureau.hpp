#pragma once
// What the bridge asks of the window and the desktop: panels, printing, the file browser.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessane {

class Bureau {
public:
    // Called once, on the main thread, with the chosen location or nothing when cancelled.
    using Choix = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~Bureau() = default;
    // The folder chooser for automatic backups, as a modal panel on the window.
    virtual void choisirDossierSecours(Choix suite) = 0;
    // The save panel, proposing a file name; it asks before replacing a file itself.
    virtual void enregistrerSous(std::string const& nomPropose, Choix suite) = 0;
    // Shows the print dialog for the page, scaled to the paper's width, and returns at once.
    virtual void imprimer() = 0;
    // Shows the folder in the desktop's file browser; whether that worked.
    [[nodiscard]] virtual bool ouvrirDossier(std::filesystem::path const& dossier) = 0;
};

}  // namespace tessane
