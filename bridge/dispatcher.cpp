#include "bridge/dispatcher.hpp"

#include <algorithm>

namespace tessane {

namespace {

bool accepte(nlohmann::json const& corps, Expediteur const& expediteur)
{
    if (!expediteur.principal || expediteur.protocole != SCHEMA_PAGES || !corps.is_object()) return false;
    auto const op = corps.find("op");
    return op != corps.end() && op->is_string();
}

// Work that leaves the main thread answers through the main loop.
void horsDuFil(Travaux& travaux, Boucle& boucle, Calcul calcul, Repondeur repondeur)
{
    auto r = std::make_shared<Repondeur>(std::move(repondeur));
    travaux.soumettre([&boucle, calcul = std::move(calcul), r] {
        auto reponse = std::make_shared<Reponse>(calculer(calcul));
        boucle.poster([r, reponse] { r->envoyer(std::move(*reponse)); });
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
    case Mode::filPrincipal:
        return repondeur.avec([&] { return ligne->executer(services, arguments); });
    case Mode::arrierePlan:
    case Mode::tacheAsynchrone: {
        Calcul calcul;
        auto const lecture = calculer([&] {
            calcul = ligne->preparer(services, arguments);
            return Valeur{};
        });
        if (lecture.erreur) return repondeur.envoyer(lecture);
        auto& travaux = ligne->mode == Mode::arrierePlan ? services.fils().arrierePlan : services.fils().taches;
        return horsDuFil(travaux, services.fils().boucle, std::move(calcul), std::move(repondeur));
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
