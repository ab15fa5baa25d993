#include "bridge/services.hpp"

#include "commun/erreurs.hpp"

namespace tessane {

Secours& Services::secours()
{
    if (!secours_) secours_ = std::make_unique<Secours>(disque_.emplacements().dossierDonnees, disque_.copies());
    return *secours_;
}

Bureau& Services::bureau()
{
    if (bureau_ == nullptr) throw Refus(SANS_FENETRE);
    return *bureau_;
}

}  // namespace tessane
