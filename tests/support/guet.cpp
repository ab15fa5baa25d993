#include "tests/support/guet.hpp"

#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace tessane::test {

using namespace std::chrono_literals;

Guet::Guet(std::filesystem::path const& dossier, std::string nom)
    : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), nom_(std::move(nom))
{
    if (fd_ < 0 || ::inotify_add_watch(fd_, dossier.c_str(), IN_OPEN) < 0) {
        throw std::runtime_error("inotify impossible sur " + dossier.string());
    }
}

Guet::~Guet()
{
    ::close(fd_);
}

bool Guet::attendre(std::chrono::milliseconds delai)
{
    auto const limite = std::chrono::steady_clock::now() + delai;
    for (;;) {
        auto const reste =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (reste <= 0ms) return false;
        pollfd attente{.fd = fd_, .events = POLLIN, .revents = 0};
        if (::poll(&attente, 1, static_cast<int>(reste.count())) <= 0) continue;
        alignas(inotify_event) char tampon[4096];
        auto const n = ::read(fd_, tampon, sizeof tampon);
        for (ssize_t i = 0; n > 0 && i < n;) {
            auto const* evenement = reinterpret_cast<inotify_event const*>(tampon + i);
            if (evenement->len > 0 && nom_ == evenement->name) return true;
            i += static_cast<ssize_t>(sizeof(inotify_event) + evenement->len);
        }
    }
}

}  // namespace tessane::test
