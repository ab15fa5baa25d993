#include "update/signature.hpp"

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace tessane {

namespace {

template <auto liberer>
struct Liberation {
    template <typename T>
    void operator()(T* p) const noexcept
    {
        liberer(p);
    }
};
template <typename T, auto liberer>
using Possede = std::unique_ptr<T, Liberation<liberer>>;

constexpr std::size_t TAILLE_CLE = 65;
constexpr std::size_t TAILLE_SIGNATURE = 64;

unsigned char const* octets(std::string_view texte) noexcept
{
    return reinterpret_cast<unsigned char const*>(texte.data());
}

Possede<EVP_PKEY, EVP_PKEY_free> cle(std::string_view cleX963)
{
    if (cleX963.size() != TAILLE_CLE || cleX963.front() != '\x04') return nullptr;
    Possede<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> const bld{OSSL_PARAM_BLD_new()};
    if (!bld ||
        OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("prime256v1"), 0) !=
            1 ||
        OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, const_cast<char*>(cleX963.data()),
                                         cleX963.size()) != 1) {
        return nullptr;
    }
    Possede<OSSL_PARAM, OSSL_PARAM_free> const params{OSSL_PARAM_BLD_to_param(bld.get())};
    Possede<EVP_PKEY_CTX, EVP_PKEY_CTX_free> const ctx{EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr)};
    EVP_PKEY* brute = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &brute, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return nullptr;
    }
    Possede<EVP_PKEY, EVP_PKEY_free> resultat{brute};
    // The point must lie on the curve: fromdata alone does not promise it.
    Possede<EVP_PKEY_CTX, EVP_PKEY_CTX_free> const verif{EVP_PKEY_CTX_new_from_pkey(nullptr, resultat.get(), nullptr)};
    if (!verif || EVP_PKEY_public_check(verif.get()) != 1) return nullptr;
    return resultat;
}

// The DER form that the library verifies, from the raw r and s.
std::string der(std::string_view signature)
{
    Possede<ECDSA_SIG, ECDSA_SIG_free> sig{ECDSA_SIG_new()};
    BIGNUM* r = BN_bin2bn(octets(signature), TAILLE_SIGNATURE / 2, nullptr);
    BIGNUM* s = BN_bin2bn(octets(signature) + TAILLE_SIGNATURE / 2, TAILLE_SIGNATURE / 2, nullptr);
    if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    unsigned char* sortie = nullptr;
    int const n = i2d_ECDSA_SIG(sig.get(), &sortie);
    if (n <= 0) return {};
    std::string resultat(reinterpret_cast<char*>(sortie), static_cast<std::size_t>(n));
    OPENSSL_free(sortie);
    return resultat;
}

}  // namespace

bool cleValable(std::string_view cleX963)
{
    return cle(cleX963) != nullptr;
}

bool signatureValable(std::string_view cleX963, std::string_view signature, std::string_view message)
{
    if (signature.size() != TAILLE_SIGNATURE) return false;
    auto const publique = cle(cleX963);
    if (!publique) return false;
    auto const forme = der(signature);
    if (forme.empty()) return false;
    Possede<EVP_MD_CTX, EVP_MD_CTX_free> const ctx{EVP_MD_CTX_new()};
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, publique.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), octets(forme), forme.size(), octets(message), message.size()) == 1;
}

}  // namespace tessane
