#pragma once
// The main loop, where replies are sent from, and the worker threads of background work.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessane {

using Tache = std::function<void()>;

// Runs work on the main thread; may be called from any thread.
class Boucle {
public:
    virtual ~Boucle() = default;
    virtual void poster(Tache tache) = 0;
};

// The GLib main loop of the default context.
class BoucleGlib final : public Boucle {
public:
    void poster(Tache tache) override;
};

// A fixed set of worker threads; work runs in submission order, several at a time.
class Travaux {
public:
    explicit Travaux(std::size_t fils);
    Travaux(Travaux const&) = delete;
    Travaux& operator=(Travaux const&) = delete;
    // Finishes the work already submitted, then stops the threads.
    ~Travaux();

    void soumettre(Tache tache);

private:
    void travailler();

    std::mutex verrou_;
    std::condition_variable reveil_;
    std::deque<Tache> file_;
    bool arret_ = false;
    std::vector<std::thread> fils_;
};

}  // namespace tessane
