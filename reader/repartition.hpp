#pragma once
// Spreading the pages of one document over the machine's cores.

#include <cstddef>
#include <functional>

namespace tessane::Lecteur {

using Travail = std::function<void(std::size_t tache)>;

// Runs tasks 0 to n − 1 on up to one thread per core, the calling thread among them; each
// thread takes the next task in order and runs it with its own `Travail`, made once per thread
// by `embaucher` (given the thread's rank). After the first failure no further task starts;
// once all threads have stopped, the failure of the lowest-numbered task is raised.
void repartir(std::size_t taches, std::function<Travail(std::size_t rang)> const& embaucher);

}  // namespace tessane::Lecteur
