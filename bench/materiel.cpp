/*
 * Generates the benchmarks' inputs from fixed seeds, so every run works on identical contents: a
 * JSON ledger text cut and padded to an exact byte count, and pseudo-random bytes.
 */
#include "bench/materiel.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace tessane::banc {

std::string texteDonnees(std::size_t taille)
{
    constexpr std::array<std::string_view, 6> LIBELLES{
        "Facture électricité février", "Achat fournitures de bureau",        "Loyer du local — mars",
        "Prestation de conseil été",   "Remboursement frais de déplacement", "Cotisation URSSAF trimestrielle"};
    std::mt19937 alea{42};
    std::string texte = "{\"ecritures\":[";
    // Whole records are appended until the text reaches at least taille bytes; the cut below
    // brings it back under.
    for (std::size_t i = 0; texte.size() < taille; ++i) {
        texte += "{\"id\":\"e-" + std::to_string(i) + "\",\"date\":\"2024-0" + std::to_string(1 + alea() % 9) + "-1" +
                 std::to_string(alea() % 10) + "\",\"libelle\":\"" + std::string(LIBELLES[alea() % 6]) +
                 "\",\"montant\":" + std::to_string(alea() % 100000) + "." + std::to_string(10 + alea() % 90) +
                 ",\"compte\":\"60" + std::to_string(alea() % 10000) + "\"},";
    }
    // Cut on a record boundary, then pad with spaces to the exact size, still valid JSON.
    texte.resize(texte.rfind("},", taille - 3) + 1);
    texte += "]}";
    // Example: for taille 1000 with the last "}," at 980, the resize keeps 981 bytes, "]}" makes
    // 983, and 17 spaces go before "]}" to reach 1000.
    texte.insert(texte.size() - 2, taille - texte.size(), ' ');
    return texte;
}

std::string octetsAleatoires(std::size_t taille)
{
    std::mt19937_64 alea{7};
    std::string octets(taille, '\0');
    for (std::size_t i = 0; i < taille; i += 8) {
        auto const mot = alea();
        // Each 64-bit draw fills eight bytes, lowest byte first; the k bound stops on the last
        // partial word when taille isn't a multiple of 8.
        for (std::size_t k = 0; k < 8 && i + k < taille; ++k) octets[i + k] = static_cast<char>(mot >> (8 * k));
    }
    return octets;
}

}  // namespace tessane::banc
