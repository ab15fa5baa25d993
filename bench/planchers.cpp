#include "bench/planchers.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessane::banc {

namespace {

[[noreturn]] void echec(char const* appel)
{
    throw std::system_error(errno, std::generic_category(), appel);
}

// Closes on every way out; `fermer` reports the close of a file just written.
class Descripteur {
public:
    explicit Descripteur(int fd, char const* appel) : fd_(fd)
    {
        if (fd_ < 0) echec(appel);
    }
    Descripteur(Descripteur const&) = delete;
    Descripteur& operator=(Descripteur const&) = delete;
    ~Descripteur()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const noexcept { return fd_; }
    void fermer()
    {
        int const fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) echec("close");
    }

private:
    int fd_;
};

}  // namespace

void ecrireNu(std::filesystem::path const& cible, std::string_view octets)
{
    auto temporaire = cible;
    temporaire += ".tmp";
    Descripteur fd{::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), "open"};
    while (!octets.empty()) {
        auto const n = ::write(fd.get(), octets.data(), octets.size());
        if (n < 0) echec("write");
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fdatasync(fd.get()) != 0) echec("fdatasync");
    fd.fermer();
    if (::rename(temporaire.c_str(), cible.c_str()) != 0) echec("rename");
}

void synchroniserDossierNu(std::filesystem::path const& dossier)
{
    Descripteur const fd{::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "open"};
    if (::fsync(fd.get()) != 0) echec("fsync");
}

std::string lireNu(std::filesystem::path const& chemin)
{
    Descripteur const fd{::open(chemin.c_str(), O_RDONLY | O_CLOEXEC), "open"};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) echec("fstat");
    std::string contenu(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t lu = 0;
    while (lu < contenu.size()) {
        auto const n = ::read(fd.get(), contenu.data() + lu, contenu.size() - lu);
        if (n < 0) echec("read");
        if (n == 0) throw std::runtime_error("read: fichier raccourci pendant la lecture");
        lu += static_cast<std::size_t>(n);
    }
    return contenu;
}

}  // namespace tessane::banc
