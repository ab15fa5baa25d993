#pragma once
// The user's remembered settings, kept under names in a small JSON file of the user's
// configuration folder: the window's frame, the highest version ever installed.

#include <filesystem>
#include <optional>
#include <string>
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
[[nodiscard]] std::optional<CadreFenetre> lireCadre(std::filesystem::path const& fichier,
                                                    std::string_view nom) noexcept;

// Stores the frame under the name, keeping the file's other settings; replaces the file
// atomically. Writes from several threads are made one at a time. Fails with the system's reason.
void ecrireCadre(std::filesystem::path const& fichier, std::string_view nom, CadreFenetre const& cadre);

// The text stored under the name; nothing when there is none, it is not a text, or the
// file is unreadable.
[[nodiscard]] std::optional<std::string> lireTexteReglage(std::filesystem::path const& fichier,
                                                          std::string_view nom) noexcept;

// Stores the text under the name, keeping the file's other settings; replaces the file
// atomically. Writes from several threads are made one at a time. Fails with the system's reason.
void ecrireTexteReglage(std::filesystem::path const& fichier, std::string_view nom, std::string_view texte);

}  // namespace tessane
