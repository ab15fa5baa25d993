// The backup name patterns.

#include "backup/secours.hpp"
#include "common/motifs.hpp"
#include "product/constantes.hpp"
#include "store/disque.hpp"

namespace tessane {

namespace {

// Takes the cursor by reference: the prefix it consumes stays consumed for the caller.
bool prefixe(Curseur& c)
{
    return c.litteral(PREFIXE_SAUVEGARDES) && c.litteral("-");
}

// Takes the cursor by value, so when it fails the alternative in aNous starts after the prefix
// again.
bool automatique(Curseur c)
{
    return c.litteral("auto-") && c.date() && c.litteral(".json") && c.fin();
}

bool avant(Curseur c)
{
    // Accepts "avant-restauration-<date>-" or "avant-maj-<date>-" followed by exactly six digits
    // and ".json".
    return c.litteral("avant-") && (c.litteral("restauration-") || c.litteral("maj-")) && c.date() && c.litteral("-") &&
           c.chiffres(6) && c.litteral(".json") && c.fin();
}

// "sauvegarde-vemo-<label>-<date>[ (n)].json", read from the end: neither the date, the
// number nor the suffix can hold the label's characters, so the split is unambiguous.
bool autreSauvegarde(std::string_view nom)
{
    Curseur debut{nom};
    if (!(debut.litteral("sauvegarde-") && prefixe(debut))) return false;
    constexpr std::string_view suffixe = ".json";
    if (!nom.ends_with(suffixe)) return false;
    nom.remove_suffix(suffixe.size());
    // An optional " (n)" of one to three digits is removed first: "… (12).json" passes, "…
    // (1234).json" does not.
    if (nom.ends_with(')')) {
        auto const ouvrante = nom.rfind(" (");
        if (ouvrante == std::string_view::npos) return false;
        Curseur numero{nom.substr(ouvrante + 2, nom.size() - ouvrante - 3)};
        if (!(numero.chiffres(1, 3) && numero.fin())) return false;
        nom = nom.substr(0, ouvrante);
    }
    constexpr std::size_t tailleDate = 10;
    auto const entete = std::string_view("sauvegarde-").size() + PREFIXE_SAUVEGARDES.size() + 1;
    // The header, at least one label character, the hyphen and the ten-character date must fit.
    if (nom.size() < entete + 2 + tailleDate) return false;
    Curseur date{nom.substr(nom.size() - tailleDate)};
    // The label runs from just after the header to just before the hyphen that precedes the date.
    Curseur etiquette{nom.substr(entete, nom.size() - tailleDate - 1 - entete)};
    return date.date() && date.fin() && nom[nom.size() - tailleDate - 1] == '-' &&
           etiquette.minusculesChiffresTirets(1, nom.size()) && etiquette.fin();
}

}  // namespace

bool aNous(std::string_view nom)
{
    Curseur c{nom};
    return prefixe(c) && (automatique(c) || avant(c));
}

bool lisible(std::string_view nom)
{
    return aNous(nom) || autreSauvegarde(nom);
}

bool copieMac(std::string_view nom)
{
    return estCopieDuJour(nom);
}

}  // namespace tessane
