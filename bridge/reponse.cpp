#include "bridge/reponse.hpp"

#include "common/erreurs.hpp"

#include <new>

namespace tessane {

Reponse calculer(Calcul const& calcul) noexcept
{
    try {
        return {.valeur = calcul(), .erreur = std::nullopt};
    } catch (Refus const& refus) {
        return reponseErreur(refus.what());
    } catch (ErreurSysteme const& erreur) {
        return reponseErreur(erreur.what());
    } catch (std::bad_alloc const&) {
        return reponseErreur("La mémoire est insuffisante pour cette opération.");
    } catch (...) {
        return reponseErreur("L’opération a échoué sur une erreur inattendue.");
    }
}

Repondeur::~Repondeur()
{
    if (envoi_) envoyer(reponseErreur(DEMANDE_INTERROMPUE));
}

void Repondeur::envoyer(Reponse reponse) noexcept
{
    if (!envoi_) return;
    auto envoi = std::exchange(envoi_, nullptr);
    try {
        envoi(std::move(reponse));
    } catch (...) {
        // The channel is gone (the page closed): nobody is left to answer.
    }
}

}  // namespace tessane
