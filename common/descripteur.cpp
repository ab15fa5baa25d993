#include "common/descripteur.hpp"

#include <cerrno>
#include <unistd.h>

namespace tessane {

int Descripteur::fermer() noexcept
{
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close fails: it is never closed twice.
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

ssize_t lireSansInterruption(int fd, void* octets, std::size_t taille) noexcept
{
    for (;;) {
        auto const n = ::read(fd, octets, taille);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t lireALaPlaceSansInterruption(int fd, void* octets, std::size_t taille, off_t position) noexcept
{
    for (;;) {
        auto const n = ::pread(fd, octets, taille, position);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int ecrireTout(int fd, std::string_view octets) noexcept
{
    while (!octets.empty()) {
        auto const n = ::write(fd, octets.data(), octets.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace tessane
