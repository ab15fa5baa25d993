#include "bridge/dispatcher.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessane {

namespace {

// Walked with a list of its own rather than by recursion, since that is what it guards.
bool assezPeuProfond(nlohmann::json const& corps)
{
    std::vector<std::pair<nlohmann::json const*, std::size_t>> aVoir{{&corps, 1}};
    while (!aVoir.empty()) {
        auto const [valeur, niveau] = aVoir.back();
        aVoir.pop_back();
        if (!valeur->is_structured()) continue;
        if (niveau > PROFONDEUR_MAX) return false;
        for (auto const& membre : *valeur) aVoir.emplace_back(&membre, niveau + 1);
    }
    return true;
}

bool accepte(nlohmann::json const& corps, Expediteur const& expediteur)
{
    if (!expediteur.principal || expediteur.protocole != SCHEMA_PAGES || !corps.is_object()) return false;
    auto const op = corps.find("op");
    return op != corps.end() && op->is_string() && assezPeuProfond(corps);
}

// Work that leaves the main thread answers through the main loop; a success may be
// followed there, in the same turn, by the row's next step.
void horsDuFil(Services& services, Travaux& travaux, Calcul calcul, Repondeur repondeur, void (*apres)(Services&))
{
    auto r = std::make_shared<Repondeur>(std::move(repondeur));
    travaux.soumettre([&services, calcul = std::move(calcul), r, apres] {
        auto reponse = std::make_shared<Reponse>(calculer(calcul));
        services.fils().boucle.poster([&services, r, reponse, apres] {
            bool const reussi = !reponse->erreur.has_value();
            r->envoyer(std::move(*reponse));
            if (reussi && apres != nullptr) apres(services);
        });
    });
}

}  // namespace

void recevoir(Services& services, nlohmann::json const& corps, Expediteur const& expediteur, Repondeur repondeur,
              std::span<Operation const> table)
{
    if (!accepte(corps, expediteur)) return repondeur.envoyer(reponseErreur("Demande refusée"));
    auto const& nom = corps.find("op")->get_ref<std::string const&>();
    auto const ligne = std::find_if(table.begin(), table.end(), [&](Operation const& o) { return o.nom == nom; });
    if (ligne == table.end()) return repondeur.envoyer(reponseErreur("Opération inconnue"));

    Arguments const arguments{corps};
    switch (ligne->mode) {
    case Mode::filPrincipal: return repondeur.avec([&] { return ligne->executer(services, arguments); });
    case Mode::arrierePlan:
    case Mode::tacheAsynchrone: {
        Calcul calcul;
        auto const lecture = calculer([&] {
            calcul = ligne->preparer(services, arguments);
            return Valeur{};
        });
        if (lecture.erreur) return repondeur.envoyer(lecture);
        auto& travaux = ligne->mode == Mode::arrierePlan ? services.fils().arrierePlan : services.fils().taches;
        return horsDuFil(services, travaux, std::move(calcul), std::move(repondeur), ligne->apres);
    }
    case Mode::panneau: {
        Ouverture ouverture;
        auto const lecture = calculer([&] {
            ouverture = ligne->ouvrir(services, arguments);
            return Valeur{};
        });
        if (lecture.erreur) return repondeur.envoyer(lecture);
        try {
            ouverture(std::move(repondeur));
        } catch (...) {
            // The panel could not be shown; its Repondeur, dropped, has answered.
        }
        return;
    }
    }
}

}  // namespace tessane
