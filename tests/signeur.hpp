#pragma once
// A P-256 key pair made for a test, signing in the raw r‖s form.

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace tessane::test {

class Signeur {
public:
    Signeur();
    ~Signeur();
    Signeur(Signeur const&) = delete;
    Signeur& operator=(Signeur const&) = delete;

    // The public key, uncompressed X9.63 (65 bytes).
    [[nodiscard]] std::string publique() const;
    // 64 bytes: r then s, big-endian.
    [[nodiscard]] std::string signer(std::string_view message) const;

private:
    EVP_PKEY* cle_;
};

// Unpadded base64url.
[[nodiscard]] std::string versB64url(std::string_view octets);
[[nodiscard]] std::string depuisHex(std::string_view hex);

}  // namespace tessane::test
