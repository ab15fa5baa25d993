#pragma once
// The main menu as data; the window's shell turns it into toolkit menus.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessane {

enum class ActionMenu : std::uint8_t {
    aucune,  // separators
    masquer,
    quitter,
    annuler,
    retablir,
    couper,
    copier,
    coller,
    toutSelectionner,
    reduire,
    fermer,
};

struct ElementMenu {
    std::string titre;  // "-" for a separator
    ActionMenu action;
    std::string touche;  // lower case: Ctrl + key; upper case: Ctrl + Shift + key; empty: none
    [[nodiscard]] bool separateur() const noexcept { return titre == "-"; }
};

struct Menu {
    std::string titre;
    std::vector<ElementMenu> elements;
};

// The three menus, in order: the application's, "Édition", "Fenêtre".
[[nodiscard]] std::vector<Menu> const& menus();

}  // namespace tessane
