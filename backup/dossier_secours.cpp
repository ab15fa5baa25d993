// The chosen backup folder: remembered in a setting file, its state recomputed at every use.

#include "backup/secours.hpp"
#include "common/chemins.hpp"
#include "common/erreurs.hpp"
#include "common/fichiers.hpp"

#include <nlohmann/json.hpp>

namespace tessane {

namespace {

// The setting holds one path: anything larger is not ours.
constexpr std::size_t PLAFOND_REGLAGE = 64 * 1024;

}  // namespace

// Only composes paths from the data folder; nothing is read or created here.
Secours::Secours(Chemin const& dossierDonnees, Chemin copies)
    : reglage_(dossierDonnees / "sauvegarde-auto.json"),
      interne_(dossierDonnees / "mises-de-cote"),
      copies_(std::move(copies))
{
}

// Any read error, missing file, unparsable text, non-object, non-string value or empty "chemin"
// gives no folder: {"chemin":"/x","n":1} gives nothing because of "n".
std::optional<Chemin> Secours::dossier() const
{
    std::optional<std::string> texte;
    try {
        texte = fichiers::lireSiPresent(reglage_, PLAFOND_REGLAGE);
    } catch (ErreurSysteme const&) {
        return std::nullopt;
    }
    if (!texte) return std::nullopt;
    auto const reglage = nlohmann::json::parse(*texte, nullptr, false);
    if (reglage.is_discarded() || !reglage.is_object()) return std::nullopt;
    for (auto const& [cle, valeur] : reglage.items()) {
        if (!valeur.is_string()) return std::nullopt;
    }
    auto chemin = reglage.value("chemin", std::string{});
    if (chemin.empty()) return std::nullopt;
    return Chemin{std::move(chemin)};
}

void Secours::retenir(Chemin const& dossier)
{
    // Made absolute, with trailing slashes removed while keeping a lone "/": "/a/b//" becomes
    // "/a/b".
    auto chemin = std::filesystem::absolute(dossier).string();
    while (chemin.size() > 1 && chemin.back() == '/') chemin.pop_back();
    nlohmann::json const reglage{{"chemin", chemin}};
    // Bytes that are not valid UTF-8 are replaced rather than making dump throw.
    fichiers::ecrireAtomique(reglage_, reglage.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

EtatSecours Secours::etat() const
{
    auto const choisi = dossier();
    if (!choisi) return {};
    auto const nature = fichiers::nature(*choisi);
    // Lost means the path is gone or is not a folder; ready additionally needs it writable.
    bool const present = nature.existe && nature.dossier;
    return {
        .choisi = true,
        .pret = present && fichiers::inscriptible(*choisi),
        .perdu = !present,
        .nom = std::string(dernierComposant(choisi->native())),
    };
}

Chemin Secours::pret() const
{
    auto const choisi = dossier();
    // Reads the setting again through etat(), so both must agree on a ready folder.
    if (!choisi || !etat().pret) throw Refus("Dossier de sauvegarde indisponible");
    return *choisi;
}

}  // namespace tessane
