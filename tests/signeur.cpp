#include "tests/signeur.hpp"

#include "common/base64.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace tessane::test {

Signeur::Signeur() : cle_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"))
{
    if (cle_ == nullptr) throw std::runtime_error("clé de test impossible");
}

Signeur::~Signeur()
{
    EVP_PKEY_free(cle_);
}

std::string Signeur::publique() const
{
    std::string cle(65, '\0');
    std::size_t taille = 0;
    EVP_PKEY_get_octet_string_param(cle_, OSSL_PKEY_PARAM_PUB_KEY, reinterpret_cast<unsigned char*>(cle.data()),
                                    cle.size(), &taille);
    cle.resize(taille);
    return cle;
}

std::string Signeur::signer(std::string_view message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t taille = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, cle_);
    auto const* m = reinterpret_cast<unsigned char const*>(message.data());
    EVP_DigestSign(ctx, nullptr, &taille, m, message.size());
    std::string der(taille, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &taille, m, message.size());
    EVP_MD_CTX_free(ctx);
    auto const* p = reinterpret_cast<unsigned char const*>(der.data());
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(taille));
    std::string brut(64, '\0');
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char*>(brut.data()), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char*>(brut.data()) + 32, 32);
    ECDSA_SIG_free(sig);
    return brut;
}

std::string versB64url(std::string_view octets)
{
    auto texte = encoderBase64(octets);
    while (!texte.empty() && texte.back() == '=') texte.pop_back();
    for (char& c : texte) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return texte;
}

std::string depuisHex(std::string_view hex)
{
    std::string octets;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        octets.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return octets;
}

}  // namespace tessane::test
