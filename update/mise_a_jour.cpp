#include "update/mise_a_jour.hpp"

#include "app/constantes.hpp"
#include "commun/base64.hpp"
#include "commun/erreurs.hpp"
#include "commun/fichiers.hpp"
#include "commun/reglages.hpp"
#include "commun/texte.hpp"
#include "update/signature.hpp"
#include "update/version.hpp"

#include <array>
#include <iterator>
#include <stdexcept>

namespace tessane {

namespace {

constexpr std::int64_t TAILLE_MAX_MANIFESTE = 20000;
constexpr std::string_view CHEMIN_MANIFESTE = "vemo/telecharger/maj-mac.txt";
constexpr std::string_view CLE_PLUS_HAUTE = "majPlusHaute";

Url baseDuSite(std::string const& site)
{
    auto url = lireUrl(site);
    if (!url || url->schema != "https" || !url->hote || url->hote->empty())
        throw std::invalid_argument("Adresse du site des mises à jour invalide : « " + site +
                                    " » (une adresse https avec son nom de machine est attendue).");
    return *url;
}

std::string texteSiLisible(std::filesystem::path const& fichier) noexcept
{
    try {
        return fichiers::lireTexteSiPresent(fichier).value_or("");
    } catch (...) {
        return {};
    }
}

}  // namespace

MiseAJour::MiseAJour(ConfigMaj config) : config_(std::move(config)), base_(baseDuSite(config_.site)) {}

MiseAJour::~MiseAJour() = default;

std::filesystem::path MiseAJour::dossier() const
{
    return config_.dossierDonnees / "maj";
}

std::filesystem::path MiseAJour::fichierPlusHaute() const
{
    return dossier() / "plus-haute-version.txt";
}

std::string MiseAJour::installee() const
{
    try {
        auto const texte = fichiers::lireSiPresent(config_.application / "Info.json");
        if (!texte) return "0.0.0";
        auto const info = nlohmann::json::parse(*texte, nullptr, false);
        if (!info.is_object()) return "0.0.0";
        auto const version = info.find("versionCourte");
        return version != info.end() && version->is_string() ? version->get<std::string>() : "0.0.0";
    } catch (ErreurSysteme const&) {
        return "0.0.0";
    }
}

std::string MiseAJour::plusHaute() const
{
    auto meilleure = installee();
    std::array const lus{texteSiLisible(fichierPlusHaute()),
                         lireTexteReglage(config_.reglages, CLE_PLUS_HAUTE).value_or("")};
    for (auto const& lu : lus) {
        auto const candidate = rogner(lu);
        if (nombresVersion(candidate) && comparerVersions(candidate, meilleure) == 1) meilleure = std::string(candidate);
    }
    return meilleure;
}

void MiseAJour::retenir(std::string const& version) noexcept
{
    try {
        fichiers::creerDossiers(dossier());
    } catch (...) {
    }
    try {
        fichiers::ecrireAtomique(fichierPlusHaute(), version);
    } catch (...) {
    }
    try {
        ecrireTexteReglage(config_.reglages, CLE_PLUS_HAUTE, version);
    } catch (...) {
    }
}

bool MiseAJour::aInstaller(Manifeste const& m) const
{
    return comparerVersions(m.v, installee()) == 1 && comparerVersions(m.v, plusHaute()) >= 0;
}

Manifeste MiseAJour::lireManifeste()
{
    auto const cle = decoderBase64(config_.cle);
    if (!cle || !cleValable(*cle))
        refus("Les mises à jour automatiques ne sont pas encore prêtes. " + manuel());
    ReponseHttp reponse;
    try {
        reponse = session().obtenir(adresse(base_, CHEMIN_MANIFESTE), Plafond(TAILLE_MAX_MANIFESTE));
    } catch (EchecTransfert const&) {
        refus("Le site " + base_.hote.value_or("") +
              " ne répond pas : vérifiez la connexion à internet, puis réessayez. Rien n’a été changé.");
    }
    if (reponse.statut != 200 || std::ssize(reponse.corps) >= TAILLE_MAX_MANIFESTE || !utf8Valide(reponse.corps))
        refus("La liste des mises à jour n’est pas disponible pour l’instant. Rien n’a été changé. " + manuel());
    return verifierManifeste(reponse.corps, *cle);
}

Valeur MiseAJour::verifier()
{
    auto const m = lireManifeste();
    auto reponse = Valeur{{"aJour", true}, {"installee", installee()}};
    if (!aInstaller(m)) return reponse;
    reponse["aJour"] = false;
    reponse["version"] = m.v;
    reponse["date"] = m.d;
    reponse["notes"] = m.notes;
    reponse["taille"] = m.taille;
    return reponse;
}

Session& MiseAJour::session()
{
    std::call_once(sessionFaite_, [this] {
        session_ = std::make_unique<Session>(ReglagesSession{.base = base_, .autoriteEnPlus = config_.autoriteEnPlus});
    });
    return *session_;
}

void MiseAJour::refus(std::string const& message) const
{
    throw Refus(message);
}

}  // namespace tessane
