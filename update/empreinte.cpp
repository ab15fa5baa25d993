#include "update/empreinte.hpp"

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

}  // namespace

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
    static constexpr char HEX[] = "0123456789abcdef";
    std::string texte;
    texte.reserve(2 * taille);
    for (unsigned int i = 0; i < taille; ++i) {
        texte.push_back(HEX[empreinte[i] >> 4]);
        texte.push_back(HEX[empreinte[i] & 15]);
    }
    return texte;
}

}  // namespace tessane
