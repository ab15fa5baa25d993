#include "update/manifeste.hpp"

#include "common/base64.hpp"
#include "common/erreurs.hpp"
#include "common/motifs.hpp"
#include "common/texte.hpp"
#include "product/constantes.hpp"
#include "update/signature.hpp"
#include "update/version.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

namespace tessane {

namespace {

constexpr std::string_view MAGIE = "VEMOMAJ1";

std::string texteExige(nlohmann::json const& objet, char const* cle)
{
    auto const trouve = objet.find(cle);
    if (trouve == objet.end() || !trouve->is_string()) throw Refus(INCOMPLET);
    return trouve->get<std::string>();
}

void exiger(bool condition)
{
    if (!condition) throw Refus(INCOMPLET);
}

Manifeste champs(std::string const& charge)
{
    auto const objet = nlohmann::json::parse(charge, nullptr, false);
    exiger(!objet.is_discarded() && objet.is_object());
    exiger(texteExige(objet, "p") == "vemo");
    exiger(texteExige(objet, "s") == "mac");
    Manifeste m{};
    m.v = texteExige(objet, "v");
    auto const nombres = nombresVersion(m.v);
    exiger(nombres && (*nombres)[0] == 1);
    m.d = texteExige(objet, "d");
    Curseur date{m.d};
    exiger(date.date() && date.fin());
    m.fichier = texteExige(objet, "fichier");
    exiger(m.fichier == std::string(NOM_OUTIL) + "-" + m.v + "-Mac.zip" ||
           m.fichier == std::string(ANCIEN_NOM) + "-" + m.v + "-Mac.zip");
    m.sha256 = texteExige(objet, "sha256");
    exiger(m.sha256.size() == 64 && std::all_of(m.sha256.begin(), m.sha256.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           }));
    auto const taille = objet.find("taille");
    exiger(taille != objet.end() && taille->is_number_integer());
    exiger(!taille->is_number_unsigned() || taille->get<std::uint64_t>() <= std::uint64_t(TAILLE_MAX_PAQUET));
    m.taille = taille->is_number_unsigned() ? static_cast<std::int64_t>(taille->get<std::uint64_t>())
                                            : taille->get<std::int64_t>();
    exiger(m.taille >= 1 && m.taille <= TAILLE_MAX_PAQUET);
    m.notes = texteExige(objet, "notes");
    return m;
}

}  // namespace

Manifeste verifierManifeste(std::string_view texte, std::string_view cleX963)
{
    auto const parties = morceaux(rogner(texte), '.');
    if (parties.size() != 3 || parties[0] != MAGIE) throw Refus(NON_SIGNE);
    auto const charge = depuisB64url(parties[1]);
    auto const signature = depuisB64url(parties[2]);
    if (!charge || !signature || signature->size() != 64) throw Refus(NON_SIGNE);
    auto const signe = std::string(MAGIE) + "." + std::string(parties[1]);
    if (!signatureValable(cleX963, *signature, signe)) throw Refus(NON_SIGNE);
    return champs(*charge);
}

}  // namespace tessane
