#pragma once
// The seal of an application bundle: the file "sceau" at its root lists every other entry
// of the bundle and is signed with the maker's update key, so that an application that
// has been changed, added to or cut short after it was made is recognised.
//
// Format of "sceau", one line with no line break at the end:
//     VEMOSCEAU1.<inventory>.<signature>
// <inventory> is the JSON array below as UTF-8, in unpadded base64url. <signature> is the
// ECDSA P-256 signature with SHA-256 of the bytes "VEMOSCEAU1." + <inventory> (as written),
// raw r then s (32 bytes each, big-endian), in unpadded base64url: the envelope of the
// update manifest under another magic, so that neither can pass for the other.
// The inventory: one object per entry of the bundle but "sceau" itself, the root not
// included, sorted by path (byte order), each with
//     "chemin": the path from the bundle's root, "/" between components;
//     "type":   "fichier", "dossier" or "lien" (anything else cannot be sealed);
//     "mode":   the permission bits (07777) as a number, 0 for a link;
//     "sha256": for a file, its SHA-256 in 64 lower-case hexadecimal digits;
//     "cible":  for a link, its target exactly as stored.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessane {

inline constexpr std::string_view NOM_SCEAU = "sceau";
inline constexpr std::string_view MAGIE_SCEAU = "VEMOSCEAU1";

struct EntreeSceau {
    enum class Type : std::uint8_t { fichier, dossier, lien };
    std::string chemin;
    Type type = Type::fichier;
    unsigned mode = 0;
    std::string contenu;  // the SHA-256 of a file, the target of a link, empty for a folder
    bool operator==(EntreeSceau const&) const = default;
};

// What the bundle holds now, sorted by path. Throws on an entry that is neither a file, a
// folder nor a link, or that cannot be read.
[[nodiscard]] std::vector<EntreeSceau> inventaireBundle(std::filesystem::path const& bundle);

// The signed part of the seal for the bundle as it is: "VEMOSCEAU1." + <inventory>.
// Throws when an entry cannot be sealed (see inventaireBundle; a name that is not UTF-8;
// a link that leads out of the bundle).
[[nodiscard]] std::string partieSignee(std::filesystem::path const& bundle);
// The text of "sceau", from its signed part and the 64-byte raw signature.
[[nodiscard]] std::string texteSceau(std::string_view signee, std::string_view signature);

// Whether the bundle carries a seal signed under the key (65-byte X9.63 form) that lists
// exactly what the bundle holds: every entry listed and intact, with its mode; nothing
// unlisted; no link leading out of the bundle.
[[nodiscard]] bool sceauValable(std::filesystem::path const& bundle, std::string_view cleX963) noexcept;

}  // namespace tessane
