#include "update/mise_a_jour.hpp"
#include "update/veilleur.hpp"

#include <unistd.h>

namespace tessane {

void MiseAJour::relancer() noexcept
{
    try {
        // The window was closed during the install: the user asked to leave, not to restart.
        if (abandon_.load()) return;
        if (config_.relance) {
            config_.relance();
            return;
        }
        // A watcher that cannot start only means no reopening: the application still quits.
        (void)lancerVeilleur(config_.application, ::getpid());
        if (config_.quitter) config_.quitter();
    } catch (...) {
        // Quitting is the application's own business; nothing to report from here.
    }
}

}  // namespace tessane
