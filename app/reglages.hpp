#pragma once
// The window's remembered frame, kept under a name in a small settings file of the user's
// configuration folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessane {

struct CadreFenetre {
    int x = 0;
    int y = 0;
    int largeur = 0;
    int hauteur = 0;
    bool operator==(CadreFenetre const&) const = default;
};

// $XDG_CONFIG_HOME/Tessane/reglages.json
[[nodiscard]] std::filesystem::path fichierReglages();

// The frame stored under the name; nothing when there is none or the file is unreadable.
[[nodiscard]] std::optional<CadreFenetre> lireCadre(std::filesystem::path const& fichier, std::string_view nom) noexcept;

// Stores the frame under the name, keeping the file's other settings; replaces the file
// atomically. Fails with the system's reason.
void ecrireCadre(std::filesystem::path const& fichier, std::string_view nom, CadreFenetre const& cadre);

}  // namespace tessane
