#include "common/base64.hpp"
#include "common/erreurs.hpp"
#include "tests/support/signeur.hpp"
#include "update/manifeste.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessane {
namespace {

nlohmann::json chargeValable()
{
    return {{"p", "vemo"},
            {"s", "mac"},
            {"v", "1.4.2"},
            {"d", "2026-12-01"},
            {"fichier", "Tessane-1.4.2-Mac.zip"},
            {"sha256", std::string(64, 'a')},
            {"taille", 1234},
            {"notes", "Corrections."}};
}

class ManifesteSigne : public ::testing::Test {
protected:
    [[nodiscard]] std::string signe(std::string const& charge, std::string const& magie = "VEMOMAJ1") const
    {
        auto const champ = versB64url(charge);
        return magie + "." + champ + "." + versB64url(signeur.signer(magie + "." + champ));
    }
    [[nodiscard]] std::string signe(nlohmann::json const& charge) const { return signe(charge.dump()); }

    // The sentence of the refusal, or "" when the manifest is accepted.
    [[nodiscard]] std::string refus(std::string const& texte) const
    {
        try {
            (void)verifierManifeste(texte, signeur.publique());
            return "";
        } catch (Refus const& r) {
            return r.what();
        }
    }

    test::Signeur signeur;
};

TEST_F(ManifesteSigne, givesTheFieldsOfAValidManifest)
{
    auto const m = verifierManifeste(signe(chargeValable()) + "\n", signeur.publique());
    EXPECT_EQ(m.v, "1.4.2");
    EXPECT_EQ(m.d, "2026-12-01");
    EXPECT_EQ(m.fichier, "Tessane-1.4.2-Mac.zip");
    EXPECT_EQ(m.sha256, std::string(64, 'a'));
    EXPECT_EQ(m.taille, 1234);
    EXPECT_EQ(m.notes, "Corrections.");
}

TEST_F(ManifesteSigne, refusesABrokenEnvelopeOrSignatureAsNotSigned)
{
    auto const bon = signe(chargeValable());
    auto const premier = bon.find('.');
    auto const second = bon.find('.', premier + 1);
    auto unCaractere = bon;
    unCaractere[premier + 5] = unCaractere[premier + 5] == 'A' ? 'B' : 'A';
    test::Signeur const autre;
    std::vector<std::pair<std::string, std::string>> const cas{
        {"line break between fields", bon.substr(0, second) + "\n" + bon.substr(second)},
        {"padding on the payload", bon.substr(0, second) + "=" + bon.substr(second)},
        {"padding on the signature", bon + "=="},
        {"one payload character changed", unCaractere},
        {"other magic, signed", signe(chargeValable().dump(), "VEMOMAJ2")},
        {"magic in lower case", "vemomaj1" + bon.substr(premier)},
        {"no signature", bon.substr(0, second)},
        {"empty signature", bon.substr(0, second + 1)},
        {"four fields", bon + ".AAAA"},
        {"empty payload", "VEMOMAJ1.." + bon.substr(second + 1)},
        {"empty text", ""},
        {"signature of another key", "VEMOMAJ1." + versB64url(chargeValable().dump()) + "." +
                                         versB64url(autre.signer("VEMOMAJ1." + versB64url(chargeValable().dump())))},
    };
    for (auto const& [quoi, texte] : cas) EXPECT_EQ(refus(texte), NON_SIGNE) << quoi;
}

TEST_F(ManifesteSigne, refusesASignedPayloadOutsideItsRulesAsIncomplete)
{
    using Changement = std::function<void(nlohmann::json&)>;
    std::vector<std::pair<std::string, Changement>> const cas{
        {"major version 2",
         [](auto& j) {
             j["v"] = "2.0.0";
             j["fichier"] = "Tessane-2.0.0-Mac.zip";
         }},
        {"file of another version", [](auto& j) { j["v"] = "1.4.3"; }},
        {"product", [](auto& j) { j["p"] = "autre"; }},
        {"system", [](auto& j) { j["s"] = "linux"; }},
        {"missing notes", [](auto& j) { j.erase("notes"); }},
        {"date form", [](auto& j) { j["d"] = "2026-1-01"; }},
        {"upper-case digest", [](auto& j) { j["sha256"] = std::string(64, 'A'); }},
        {"short digest", [](auto& j) { j["sha256"] = std::string(63, 'a'); }},
        {"size 0", [](auto& j) { j["taille"] = 0; }},
        {"size above 300 MiB", [](auto& j) { j["taille"] = TAILLE_MAX_PAQUET + 1; }},
        {"size as text", [](auto& j) { j["taille"] = "1234"; }},
        {"size with a fraction", [](auto& j) { j["taille"] = 12.5; }},
        {"version as number", [](auto& j) { j["v"] = 1; }},
        {"not an object",
         [](auto& j) {
             j = nlohmann::json::array({1, 2});
         }},
    };
    for (auto const& [quoi, changer] : cas) {
        auto charge = chargeValable();
        changer(charge);
        EXPECT_EQ(refus(signe(charge)), INCOMPLET) << quoi;
    }
    EXPECT_EQ(refus(signe(std::string("{pas du json"))), INCOMPLET);
}

TEST_F(ManifesteSigne, acceptsTheLimitsOfItsRules)
{
    auto charge = chargeValable();
    charge["taille"] = TAILLE_MAX_PAQUET;
    charge["fichier"] = "Vemo-1.4.2-Mac.zip";
    charge["inconnue"] = 12;
    EXPECT_EQ(refus("  \r\n" + signe(charge) + "\n\n"), "");
}

}  // namespace
}  // namespace tessane
