#include "bridge/services.hpp"

#include "common/erreurs.hpp"
#include "update/manuel.hpp"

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

MiseAJour& Services::maj()
{
    if (maj_ == nullptr) throw Refus(majPasPrete());
    return *maj_;
}

}  // namespace tessane
