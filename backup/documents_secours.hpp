#pragma once
// The attached documents in the chosen backup folder: copied there beside the data, only
// when they changed, and brought back into the store after a restore.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessane {

using Chemin = std::filesystem::path;

// The subfolder of the backup folder that holds the documents, and its index of fingerprints.
inline constexpr std::string_view DOSSIER_DOCUMENTS_SECOURS = "vemo-fichiers";
inline constexpr std::string_view INDEX_DOCUMENTS_SECOURS = "_empreintes.json";

struct DocumentSecouru {
    std::string id;
    std::string empreinte;  // SHA-256 in lower-case hexadecimal; empty when the page has none
};

struct BilanCopie {
    std::size_t copies = 0;
    std::size_t deja = 0;                                         // already there, unchanged
    std::vector<std::string> manquants;                           // no file in the store
    std::vector<std::string> abimes;                              // bytes that do not match the fingerprint
    std::vector<std::pair<std::string, std::string>> empreintes;  // id, SHA-256 of what is backed up
};

struct BilanRestauration {
    std::size_t restaures = 0;
    std::vector<std::string> manquants;  // missing here and in the backup
    std::vector<std::string> abimes;     // the backed-up copy does not match its fingerprint
};

// Refuses the whole list, before any work, when one identifier is not one the store accepts.
void verifierIdentifiants(std::vector<DocumentSecouru> const& documents);

// Copies each document of the store folder `magasin` into `dossier`/vemo-fichiers, except
// those whose copy already matches. A full disk stops with « Le dossier de sauvegarde est
// plein : … », leaving no partial file and what was copied before recorded.
[[nodiscard]] BilanCopie copierDocuments(Chemin const& magasin, Chemin const& dossier,
                                         std::vector<DocumentSecouru> const& documents);
// Brings back into `magasin` each document missing there, from `dossier`/vemo-fichiers.
[[nodiscard]] BilanRestauration restaurerDocuments(Chemin const& magasin, Chemin const& dossier,
                                                   std::vector<DocumentSecouru> const& documents);
// Those of `ids` whose file and description are in `magasin`, in the order given.
[[nodiscard]] std::vector<std::string> documentsPresents(Chemin const& magasin, std::vector<std::string> const& ids);

}  // namespace tessane
