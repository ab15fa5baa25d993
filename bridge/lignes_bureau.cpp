// Rows that go through the window and the desktop: panels, printing, the file browser.

#include "bridge/lignes.hpp"
#include "common/chemins.hpp"
#include "common/fichiers.hpp"

namespace tessane::lignes {

namespace {

// Panels keep their reply until they close; the toolkit wants copyable callbacks.
std::shared_ptr<Repondeur> partage(Repondeur r)
{
    return std::make_shared<Repondeur>(std::move(r));
}

}  // namespace

Ouverture secoursChoisir(Services& s, Arguments const&)
{
    auto& bureau = s.bureau();
    return [&s, &bureau](Repondeur r) {
        bureau.choisirDossierSecours([&s, r = partage(std::move(r))](std::optional<Chemin> dossier) {
            r->avec([&]() -> Valeur {
                if (!dossier) return false;
                s.secours().retenir(*dossier);
                return true;
            });
        });
    };
}

Ouverture telecharger(Services& s, Arguments const& a)
{
    auto octets = std::make_shared<std::string const>(a.octets());
    std::string const propose{dernierComposant(a.texte("nom"))};
    auto& bureau = s.bureau();
    return [&bureau, octets, propose](Repondeur r) {
        bureau.enregistrerSous(propose, [octets, r = partage(std::move(r))](std::optional<Chemin> cible) {
            r->avec([&]() -> Valeur {
                if (!cible) return false;
                fichiers::ecrireAtomique(*cible, *octets, fichiers::Remplacement::remplacer, fichiers::Droits::usuels);
                return true;
            });
        });
    };
}

Valeur imprimer(Services& s, Arguments const&)
{
    s.bureau().imprimer();
    return true;
}

Valeur ouvrirDossier(Services& s, Arguments const& a)
{
    auto& bureau = s.bureau();
    auto const dossier = dossierFactures(s.disque().emplacements().dossierCopies, a.texte("entreprise"));
    fichiers::creerDossiers(dossier);
    return bureau.ouvrirDossier(dossier);
}

}  // namespace tessane::lignes
