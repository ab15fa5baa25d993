#pragma once
// Where the running bundle is: everything it ships is found from the program's own location,
// so the bundle works wherever it is copied.

#include <filesystem>

namespace tessane {

struct Paquet {
    std::filesystem::path dossier;  // Tessane.app

    [[nodiscard]] std::filesystem::path ressources() const { return dossier / "ressources"; }
    [[nodiscard]] std::filesystem::path pages() const { return ressources() / "app"; }
    // The scripts the web process extension installs (stockage.js, expediteur.js).
    [[nodiscard]] std::filesystem::path scriptsCanal() const { return ressources() / "canal"; }
    [[nodiscard]] std::filesystem::path extensions() const { return dossier / "extensions"; }
};

// The bundle holding the running program (from /proc/self/exe, links resolved).
[[nodiscard]] Paquet paquetDuProgramme();

}  // namespace tessane
