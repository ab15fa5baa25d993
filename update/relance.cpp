#include "update/mise_a_jour.hpp"
#include "update/veilleur.hpp"

#include <unistd.h>

namespace tessane {

void MiseAJour::relancer() noexcept
{
    try {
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
