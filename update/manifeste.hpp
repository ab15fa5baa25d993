#pragma once
// The signed update manifest: "VEMOMAJ1.<payload>.<signature>", the payload JSON in
// unpadded base64url, the signature raw ECDSA P-256 over "VEMOMAJ1." + the payload field.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessane {

struct Manifeste {
    std::string v;        // version offered, major number 1
    std::string d;        // release date AAAA-MM-JJ
    std::string fichier;  // "Tessane-<v>-Mac.zip" or "Vemo-<v>-Mac.zip"
    std::string sha256;   // 64 lower-case hexadecimal digits
    std::int64_t taille;  // bytes, 1 to 300 MiB
    std::string notes;
};

inline constexpr std::int64_t TAILLE_MAX_PAQUET = 314572800;
inline constexpr char const* NON_SIGNE = "Mise à jour refusée : elle n’est pas signée par Tavro. Rien n’a été changé.";
inline constexpr char const* INCOMPLET = "Mise à jour refusée : le manifeste est incomplet. Rien n’a été changé.";

// Checks the envelope and the signature, then the payload's fields; refuses with the
// sentence of the first check that fails.
[[nodiscard]] Manifeste verifierManifeste(std::string_view texte, std::string_view cleX963);

}  // namespace tessane
