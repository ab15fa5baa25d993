#include "common/empreinte.hpp"

#include "common/descripteur.hpp"
#include "common/erreurs.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace tessane {

namespace {

constexpr std::size_t MORCEAU = std::size_t{1} << 20;

struct LiberationContexte {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

std::string hexadecimal(unsigned char const* octets, unsigned int taille)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string texte;
    texte.reserve(2 * std::size_t{taille});
    for (unsigned int i = 0; i < taille; ++i) {
        texte.push_back(HEX[octets[i] >> 4]);
        texte.push_back(HEX[octets[i] & 15]);
    }
    return texte;
}

}  // namespace

std::string empreinteOctets(std::string_view octets)
{
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int taille = 0;
    EVP_Digest(octets.data(), octets.size(), empreinte, &taille, EVP_sha256(), nullptr);
    return hexadecimal(empreinte, taille);
}

std::string empreinteFichier(std::filesystem::path const& chemin)
{
    Descripteur const d{::open(chemin.c_str(), O_RDONLY | O_CLOEXEC)};
    int const fd = d.get();
    if (fd < 0) echecSysteme(Action::lire, chemin, errno);
    // Read ahead harder: the whole file is read once, front to back.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<EVP_MD_CTX, LiberationContexte> const ctx{EVP_MD_CTX_new()};
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) echecSysteme(Action::lire, chemin, ENOMEM);
    // One buffer for every chunk: a fresh one per read costs page faults.
    auto const tampon = std::make_unique_for_overwrite<unsigned char[]>(MORCEAU);
    for (;;) {
        auto const n = lireSansInterruption(fd, tampon.get(), MORCEAU);
        if (n < 0) echecSysteme(Action::lire, chemin, errno);
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), tampon.get(), static_cast<std::size_t>(n));
    }
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int taille = 0;
    EVP_DigestFinal_ex(ctx.get(), empreinte, &taille);
    return hexadecimal(empreinte, taille);
}

}  // namespace tessane
