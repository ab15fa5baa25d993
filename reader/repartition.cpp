#include "reader/repartition.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tessane::Lecteur {

void repartir(std::size_t taches, std::function<Travail(std::size_t rang)> const& embaucher)
{
    if (taches == 0) return;
    std::atomic<std::size_t> suivante{0};
    std::atomic<bool> echec{false};
    std::vector<std::exception_ptr> erreurs(taches);

    auto const ouvrier = [&](std::size_t rang) noexcept {
        Travail travail;
        for (std::size_t i; !echec && (i = suivante++) < taches;) {
            try {
                if (!travail) travail = embaucher(rang);
                travail(i);
            } catch (...) {
                erreurs[i] = std::current_exception();
                echec = true;
            }
        }
    };

    auto const fils = std::min<std::size_t>(taches, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> aides;
    aides.reserve(fils);
    for (std::size_t rang = 1; rang < fils; ++rang) {
        try {
            aides.emplace_back(ouvrier, rang);
        } catch (...) {
            break;  // no more threads to be had: fewer hands do the same work
        }
    }
    ouvrier(0);
    aides.clear();

    for (auto const& erreur : erreurs)
        if (erreur) std::rethrow_exception(erreur);
}

}  // namespace tessane::Lecteur
