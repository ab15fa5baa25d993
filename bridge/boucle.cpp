/*
 * Runs tasks in two ways. BoucleGlib::poster hands a task to the GLib main loop as a one-shot idle
 * source. Travaux runs tasks on a fixed pool of threads that share one queue under a mutex and
 * condition variable.
 */
#include "bridge/boucle.hpp"

#include <glib.h>

namespace tessane {

void BoucleGlib::poster(Tache tache)
{
    // The task lives on the heap until GLib removes the source after its single run; the destroy
    // callback then deletes it.
    auto* const boite = new Tache(std::move(tache));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer donnee) noexcept -> gboolean {
            auto* const t = static_cast<Tache*>(donnee);
            try {
                (*t)();
            } catch (...) {
                // Nothing may unwind through GLib.
            }
            return G_SOURCE_REMOVE;
        },
        boite, [](gpointer donnee) noexcept { delete static_cast<Tache*>(donnee); });
}

Travaux::Travaux(std::size_t fils)
{
    fils_.reserve(fils);
    for (std::size_t i = 0; i < fils; ++i) fils_.emplace_back([this] { travailler(); });
}

Travaux::~Travaux()
{
    {
        std::lock_guard const garde{verrou_};
        arret_ = true;
    }
    reveil_.notify_all();
    // Joining waits for every thread to finish its current task and drain the queue before the
    // members go.
    for (auto& f : fils_) f.join();
}

void Travaux::soumettre(Tache tache)
{
    {
        std::lock_guard const garde{verrou_};
        file_.push_back(std::move(tache));
    }
    reveil_.notify_one();
}

void Travaux::travailler()
{
    for (;;) {
        Tache tache;
        {
            std::unique_lock verrou{verrou_};
            reveil_.wait(verrou, [this] { return arret_ || !file_.empty(); });
            // Only a stop with an empty queue ends a thread, so tasks submitted before destruction
            // still run.
            if (file_.empty()) return;
            tache = std::move(file_.front());
            file_.pop_front();
        }
        try {
            tache();
        } catch (...) {
            // Each task answers its own failures; a stray exception must not end the thread.
        }
    }
}

}  // namespace tessane
