// Row of electronic invoices: the document is decoded here, on the main thread; the reading
// itself runs on a worker.

#include "bridge/lignes.hpp"
#include "bridge/valeurs.hpp"

#include "reader/facture_electronique.hpp"

#include <string>

namespace tessane {

namespace {

Valeur ouNull(std::optional<std::string> const& valeur)
{
    return valeur ? Valeur(*valeur) : Valeur(nullptr);
}

Valeur enValeur(Lecteur::PartieFacture const& p)
{
    return Valeur{{"nom", p.nom}, {"siren", ouNull(p.siren)}, {"tva", ouNull(p.tva)}, {"adresse", p.adresse}};
}

}  // namespace

Valeur enValeur(Lecteur::FactureElectronique const& f)
{
    auto tvaParTaux = Valeur::array();
    for (auto const& t : f.tvaParTaux)
        tvaParTaux.push_back({{"categorie", t.categorie}, {"taux", t.taux}, {"base", t.base}, {"montant", t.montant}});
    auto lignes = Valeur::array();
    for (auto const& l : f.lignes)
        lignes.push_back({{"libelle", l.libelle},
                          {"quantite", l.quantite},
                          {"prixUnitaire", l.prixUnitaire},
                          {"montantHT", l.montantHT},
                          {"taux", ouNull(l.taux)}});
    return Valeur{
        {"format", f.format},
        {"profil", f.profil},
        {"nature", f.nature},
        {"numero", f.numero},
        {"date", ouNull(f.date)},
        {"echeance", ouNull(f.echeance)},
        {"devise", f.devise},
        {"vendeur", enValeur(f.vendeur)},
        {"acheteur", enValeur(f.acheteur)},
        {"totaux", {{"ht", f.totalHT}, {"tva", ouNull(f.totalTVA)}, {"ttc", f.totalTTC}, {"aPayer", f.aPayer}}},
        {"tvaParTaux", std::move(tvaParTaux)},
        {"lignes", std::move(lignes)},
        {"iban", ouNull(f.iban)},
        {"xml", f.xml}};
}

namespace lignes {

Calcul lireFactureElectronique(Services&, Arguments const& a)
{
    auto octets = a.octets();
    std::string type{a.texte("type")};
    return [octets = std::move(octets), type = std::move(type)]() -> Valeur {
        auto const facture = Lecteur::lireFactureElectronique(octets, type);
        return facture ? enValeur(*facture) : Valeur(nullptr);
    };
}

}  // namespace lignes

}  // namespace tessane
