#pragma once
// What the maker does to publish an update: a signing key, the seal of the application,
// the ZIP package and the signed manifest. Also used by the tests to make real packages.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace tessane::fabrication {

// A P-256 private key. Failures throw std::runtime_error with a French sentence.
class ClePrivee {
public:
    [[nodiscard]] static ClePrivee nouvelle();
    [[nodiscard]] static ClePrivee lire(std::filesystem::path const& pem);
    ClePrivee(ClePrivee&& autre) noexcept;
    ClePrivee& operator=(ClePrivee&&) = delete;
    ClePrivee(ClePrivee const&) = delete;
    ClePrivee& operator=(ClePrivee const&) = delete;
    ~ClePrivee();

    // PKCS#8 PEM, mode 0600; an existing file is never overwritten.
    void ecrire(std::filesystem::path const& pem) const;
    // The public key, uncompressed X9.63 (65 bytes).
    [[nodiscard]] std::string publique() const;
    // ECDSA with SHA-256, raw r then s (64 bytes).
    [[nodiscard]] std::string signer(std::string_view message) const;

private:
    explicit ClePrivee(EVP_PKEY* cle) noexcept : cle_(cle) {}
    EVP_PKEY* cle_;
};

using Signataire = std::function<std::string(std::string_view)>;

// Writes the bundle's "sceau" (replacing an old one).
void sceller(std::filesystem::path const& bundle, Signataire const& signer);

struct EntreeZip {
    enum class Type : std::uint8_t { fichier, dossier, lien };
    std::string nom;  // as stored, "/" between components
    Type type = Type::fichier;
    unsigned mode = 0644;
    std::string contenu;           // a file's bytes, a link's target
    std::time_t modification = 0;  // 0: now
};

// A ZIP archive holding exactly the entries given, names unchecked.
void ecrireZip(std::filesystem::path const& zip, std::vector<EntreeZip> const& entrees);
// The folder and everything in it, named from `nom` (the folder's own entry first).
[[nodiscard]] std::vector<EntreeZip> entreesDe(std::filesystem::path const& dossier, std::string const& nom);

// Makes `sortie`/"Tessane-<versionCourte>-Mac.zip" holding the bundle as "Tessane.app".
std::filesystem::path emballer(std::filesystem::path const& bundle, std::filesystem::path const& sortie);

// "VEMOMAJ1.<payload>.<signature>" for the package, its version read from its name.
[[nodiscard]] std::string manifeste(std::filesystem::path const& paquet, Signataire const& signer,
                                    std::string const& date, std::string const& notes);

}  // namespace tessane::fabrication
