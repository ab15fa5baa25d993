#pragma once
// A file descriptor owned by a scope, and the system's reads and writes retried when a signal
// interrupts them: one of each for the whole program.

#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace tessane {

class Descripteur {
public:
    explicit Descripteur(int fd) noexcept : fd_(fd) {}
    Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
    Descripteur& operator=(Descripteur&&) = delete;
    Descripteur(Descripteur const&) = delete;
    Descripteur& operator=(Descripteur const&) = delete;
    ~Descripteur() { static_cast<void>(fermer()); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    // 0, or the close's errno: for a file that was written, a failed close may mean lost data.
    int fermer() noexcept;

private:
    int fd_;
};

// read(2), again while a signal interrupts it: the count, 0 at the end, or −1 with errno.
[[nodiscard]] ssize_t lireSansInterruption(int fd, void* octets, std::size_t taille) noexcept;
// pread(2), the same way.
[[nodiscard]] ssize_t lireALaPlaceSansInterruption(int fd, void* octets, std::size_t taille, off_t position) noexcept;
// Every byte, however many writes it takes: 0, or the errno of the write that failed (EIO
// for a write that wrote nothing).
[[nodiscard]] int ecrireTout(int fd, std::string_view octets) noexcept;

}  // namespace tessane
