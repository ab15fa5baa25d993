#pragma once
// What the benchmarks work on: a scratch folder and generated contents of a given size.

#include "common/horloge.hpp"
#include "store/disque.hpp"
#include "tests/support/dossier_temporaire.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessane::banc {

inline constexpr std::size_t MO = std::size_t{1} << 20;

// A data store in a scratch folder, as the program makes it at start-up.
struct DisqueTemporaire {
    test::DossierTemporaire dossier{"tessane-banc"};
    HorlogeSysteme horloge;
    Disque disque{Emplacements{.dossierDonnees = dossier.chemin() / "donnees",
                               .dossierCopies = dossier.chemin() / "Tessane",
                               .nomDossierCopies = "Tessane"},
                  horloge};
};

// A data text of exactly `taille` bytes shaped like the page's: JSON records of French
// labels, accents included, and amounts.
[[nodiscard]] std::string texteDonnees(std::size_t taille);

// Bytes as a compressed document holds them: no pattern to exploit.
[[nodiscard]] std::string octetsAleatoires(std::size_t taille);

}  // namespace tessane::banc
