/*
 * Tests how MiseAJour reads the signed update manifest from a local test site, checking for each
 * case either that version 1.4.0 is read or the exact refusal sentence that comes back. The
 * fixture installs 1.3.0 in a sandbox and builds a ConfigMaj that points at the test site and
 * trusts the signer's public key. Its lire helper turns a Refus into its sentence, so tables of
 * cases can compare plain strings. A parameterised suite runs each ATTAQUES entry: the entry first
 * stages the site, then the read. Further tests cover a missing key, no server, the choice of
 * version and the memory of manifest dates.
 */
#include "common/base64.hpp"
#include "common/erreurs.hpp"
#include "product/reglages.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/signeur.hpp"
#include "tests/support/site_maj.hpp"
#include "update/manuel.hpp"
#include "update/mise_a_jour.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessane {
namespace {

// Path on the test site where every case places or redirects the manifest; demandes counts
// requests to this same path.
constexpr char const* MANIFESTE = "vemo/telecharger/maj-mac.txt";

// The file name follows v, so "1.4.0" gives "Tessane-1.4.0-Mac.zip". The default notes and size
// are the ones that offre expects further down.
nlohmann::json charge(std::string const& v = "1.4.0", std::string const& notes = "Corrections.")
{
    return {{"p", "vemo"},
            {"s", "mac"},
            {"v", v},
            {"d", "2026-12-01"},
            {"fichier", "Tessane-" + v + "-Mac.zip"},
            {"sha256", std::string(64, 'a')},
            {"taille", 1234},
            {"notes", notes}};
}

std::string signe(test::Signeur const& signeur, std::string const& json, std::string const& magie = "VEMOMAJ1")
{
    // The signature covers the magic and the encoded payload joined by a dot, so changing either
    // one stops the signature from matching.
    auto const champ = versB64url(json);
    return magie + "." + champ + "." + versB64url(signeur.signer(magie + "." + champ));
}

// A valid manifest of exactly `taille` bytes: long notes, then line breaks to the byte.
std::string deTaille(test::Signeur const& signeur, std::size_t taille)
{
    // Length with empty notes: the base that notes are added on top of.
    auto const vide = signe(signeur, charge("1.4.0", "").dump()).size();
    // Base64url turns each 3 bytes into 4 characters, so note bytes are about 3/4 of the missing
    // length. A target of 20000 over a base of 400 first tries 14700 bytes. taille must exceed
    // vide, or the size_t subtraction wraps.
    auto const estimation = (taille - vide) * 3 / 4;
    // Sixteen lengths around the estimate absorb the rounding of base64url groups. The first text
    // that falls at most 3 bytes short is padded with line breaks up to the exact size.
    for (auto n = estimation - 8; n < estimation + 8; ++n) {
        auto texte = signe(signeur, charge("1.4.0", std::string(n, 'n')).dump());
        if (texte.size() <= taille && taille - texte.size() < 4)
            return texte + std::string(taille - texte.size(), '\n');
    }
    // Reached only if no length in the window lands close enough to the target.
    throw std::logic_error("taille introuvable");
}

std::string const& nonDisponible()
{
    // Built once on first use, since it appends the text returned by manuel().
    static std::string const phrase =
        "La liste des mises à jour n’est pas disponible pour l’instant. Rien n’a été changé. " + manuel();
    return phrase;
}
constexpr char const* NE_REPOND_PAS =
    "Le site localhost ne répond pas : vérifiez la connexion à internet, puis réessayez. Rien n’a été changé.";

// Each test gets its own sandbox, a fresh signer and a running test site.
class ManifesteSurLeSite : public test::BacASable {
protected:
    void SetUp() override
    {
        BacASable::SetUp();
        // Installs 1.3.0, below the 1.4.0 that the default payload offers.
        installer("1.3.0");
    }

    void installer(std::string const& version) const
    {
        // The bundle's version is read from versionCourte in this file.
        test::poser(racine() / "Tessane.app" / "Info.json", R"({"versionCourte":")" + version + R"("})");
    }

    [[nodiscard]] ConfigMaj config() const
    {
        ConfigMaj c;
        c.site = test::SiteMaj::BASE;
        // The key is the signer's public key in base64; a test clears it to get the "not ready"
        // refusal.
        c.cle = encoderBase64(signeur.publique());
        // The site's authority is added only while a site exists; after reset nothing is added.
        if (site) c.autoriteEnPlus = site->autorite();
        c.dossierDonnees = dossierDonnees();
        c.application = racine() / "Tessane.app";
        c.reglages = maison() / ".config" / "Tessane" / "reglages.json";
        return c;
    }

    // The sentence of the refusal, or "" when the manifest is read.
    [[nodiscard]] std::string lire(ConfigMaj const& c)
    {
        // A new MiseAJour on each call, so between reads only files in the sandbox carry state,
        // such as the newest date seen.
        MiseAJour maj(c);
        try {
            auto const m = maj.lireManifeste();
            // Every case that expects a successful read must therefore serve version 1.4.0.
            EXPECT_EQ(m.v, "1.4.0");
            return "";
        } catch (Refus const& refus) {
            return refus.what();
        }
    }
    [[nodiscard]] std::string lire() { return lire(config()); }

    test::Signeur signeur;
    // Reset to empty, this leaves no server listening.
    std::optional<test::SiteMaj> site{std::in_place};
};

// One case: a name, a step that stages the site, and the sentence expected back.
struct Attaque {
    char const* nom;
    void (*preparer)(test::SiteMaj& site, test::Signeur const& signeur);
    // A function rather than a string, so nonDisponible, which calls manuel(), is built while the
    // test runs.
    std::string (*phrase)();  // the refusal, or "" for a manifest that is read
};

std::string lu()
{
    return "";
}
std::string nonSigne()
{
    return NON_SIGNE;
}
std::string incomplet()
{
    return INCOMPLET;
}
std::string indisponible()
{
    return nonDisponible();
}
std::string sansReponse()
{
    return NE_REPOND_PAS;
}

std::string bon(test::Signeur const& s)
{
    return signe(s, charge().dump());
}

// The size cases expect 19999 bytes to be read, 20000 to be refused as unavailable, and 20001 as
// no answer. A redirect is expected to be followed only to a relative path on the same host.
Attaque const ATTAQUES[] = {
    {"ValidWithATrailingLineBreak", [](auto& site, auto const& s) { site.poser(MANIFESTE, bon(s) + "\n"); }, lu},
    {"SignedByAnotherKey",
     [](auto& site, auto const&) {
         // A second signer whose signature the configured key is expected to reject.
         test::Signeur const autre;
         site.poser(MANIFESTE, signe(autre, charge().dump()));
     },
     nonSigne},
    {"WithoutSignature", [](auto& site, auto const& s) { site.poser(MANIFESTE, bon(s).substr(0, bon(s).rfind('.'))); },
     nonSigne},
    {"PayloadTampered",
     [](auto& site, auto const& s) {
         // A valid payload, but not the one that was signed.
         auto const original = bon(s);
         // Only the notes' last character differs, so the payload is still well formed but is not
         // the one that was signed.
         auto const autre = versB64url(charge("1.4.0", "Corrections!").dump());
         // Keeps the original magic and signature around the swapped payload.
         auto const debut = original.find('.') + 1;
         site.poser(MANIFESTE, original.substr(0, debut) + autre + original.substr(original.rfind('.')));
     },
     nonSigne},
    {"MagicTampered", [](auto& site, auto const& s) { site.poser(MANIFESTE, "VEMOMAJ2" + bon(s).substr(8)); },
     nonSigne},
    {"PaddedSignature", [](auto& site, auto const& s) { site.poser(MANIFESTE, bon(s) + "=="); }, nonSigne},
    {"SignedButMajorTwo", [](auto& site, auto const& s) { site.poser(MANIFESTE, signe(s, charge("2.0.0").dump())); },
     incomplet},
    {"Of19999Bytes", [](auto& site, auto const& s) { site.poser(MANIFESTE, deTaille(s, 19999)); }, lu},
    {"Of20000Bytes", [](auto& site, auto const& s) { site.poser(MANIFESTE, deTaille(s, 20000)); }, indisponible},
    {"Of20001Bytes", [](auto& site, auto const& s) { site.poser(MANIFESTE, deTaille(s, 20001)); }, sansReponse},
    {"NotUtf8", [](auto& site, auto const& s) { site.poser(MANIFESTE, bon(s) + "\n\xff"); }, indisponible},
    {"Absent", [](auto&, auto const&) {}, indisponible},
    {"ThatNeverEnds", [](auto& site, auto const&) { site.sansFin(MANIFESTE); }, sansReponse},
    {"AnnouncedTooLong", [](auto& site, auto const& s) { site.annonceTropLongue(MANIFESTE, 20001, bon(s)); },
     sansReponse},
    {"RedirectedOnTheSameHost",
     [](auto& site, auto const& s) {
         // The redirect target holds a valid manifest, so each refusal below comes from the
         // redirect itself.
         site.poser("vemo/telecharger/maj-mac-2.txt", bon(s));
         site.rediriger(MANIFESTE, "/vemo/telecharger/maj-mac-2.txt");
     },
     lu},
    {"RedirectedToHttp",
     [](auto& site, auto const& s) {
         site.poser("vemo/telecharger/maj-mac-2.txt", bon(s));
         site.rediriger(MANIFESTE, "http://localhost/vemo/telecharger/maj-mac-2.txt");
     },
     indisponible},
    {"RedirectedToAnotherHost",
     [](auto& site, auto const& s) {
         site.poser("vemo/telecharger/maj-mac-2.txt", bon(s));
         site.rediriger(MANIFESTE, "https://127.0.0.1/vemo/telecharger/maj-mac-2.txt");
     },
     indisponible},
    {"RedirectedToASubdomain",
     [](auto& site, auto const& s) {
         site.poser("vemo/telecharger/maj-mac-2.txt", bon(s));
         site.rediriger(MANIFESTE, "https://maj.localhost/vemo/telecharger/maj-mac-2.txt");
     },
     indisponible},
    {"RedirectedToTheSameHostWithItsPortWritten",
     [](auto& site, auto const& s) {
         site.poser("vemo/telecharger/maj-mac-2.txt", bon(s));
         // Even the default HTTPS port, written out with a 301, is expected to be refused.
         site.rediriger(MANIFESTE, "https://localhost:443/vemo/telecharger/maj-mac-2.txt", 301);
     },
     indisponible},
};

// Lets gtest print a case by its name instead of by the bytes of the struct.
void PrintTo(Attaque const& attaque, std::ostream* flux)
{
    *flux << attaque.nom;
}

class AttaqueDuManifeste : public ManifesteSurLeSite, public ::testing::WithParamInterface<Attaque> {};

TEST_P(AttaqueDuManifeste, endsWithItsSentence)
{
    // The site must be staged before lire, which fetches the manifest.
    GetParam().preparer(*site, signeur);
    EXPECT_EQ(lire(), GetParam().phrase());
}

// Test names come from nom, so every name must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Manifeste, AttaqueDuManifeste, ::testing::ValuesIn(ATTAQUES),
                         [](auto const& cas) { return std::string(cas.param.nom); });

TEST_F(ManifesteSurLeSite, isNotReadyWithoutAKeyAndAsksTheSiteNothing)
{
    // The manifest is valid, so the first refusal can come only from the empty key.
    site->poser(MANIFESTE, bon(signeur));
    auto c = config();
    c.cle.clear();
    EXPECT_EQ(lire(c), "Les mises à jour automatiques ne sont pas encore prêtes. " + manuel());
    // Zero requests shows that the missing key is caught before anything is fetched.
    EXPECT_EQ(site->demandes(MANIFESTE), 0);
    EXPECT_EQ(lire(), "");
    // With the key back, the same manifest is read and costs exactly one request.
    EXPECT_EQ(site->demandes(MANIFESTE), 1);
}

TEST_F(ManifesteSurLeSite, saysTheSiteDoesNotAnswerWhenNoServerListens)
{
    // Stops the server, so the connection gets no answer.
    site.reset();
    EXPECT_EQ(lire(), NE_REPOND_PAS);
}

TEST_F(ManifesteSurLeSite, offersAVersionOnlyAboveTheInstalledAndTheHighestEverInstalled)
{
    struct Cas {
        char const* quoi;
        char const* installee;
        char const* retenue;  // "" for nothing
        char const* offerte;
        ResultatVerification resultat;
    };
    auto const aJour = [](char const* installee) {
        return ResultatVerification{.installee = installee, .proposee = std::nullopt};
    };
    auto const offre = [](char const* installee, char const* version) {
        return ResultatVerification{
            .installee = installee,
            .proposee =
                VersionProposee{.version = version, .date = "2026-12-01", .notes = "Corrections.", .taille = 1234}};
    };
    // A version is offered only above the installed one and at least the highest ever installed.
    // With 1.3.0 installed and 1.5.0 retained, 1.4.0 leaves the app up to date while 1.5.0 is
    // offered. A missing bundle version counts as 0.0.0.
    Cas const cas[] = {
        {"higher than installed", "1.3.0", "", "1.4.0", offre("1.3.0", "1.4.0")},
        {"the installed one", "1.3.0", "", "1.3.0", aJour("1.3.0")},
        {"lower than installed", "1.3.0", "", "1.2.9", aJour("1.3.0")},
        {"below the highest ever installed", "1.3.0", "1.5.0", "1.4.0", aJour("1.3.0")},
        {"the highest ever installed", "1.3.0", "1.5.0", "1.5.0", offre("1.3.0", "1.5.0")},
        {"no version in the bundle", "", "", "1.0.1", offre("0.0.0", "1.0.1")},
    };
    for (auto const& c : cas) {
        // Clears the retained version, the bundle file and the settings, so no case inherits the
        // memory of the one before.
        std::filesystem::remove_all(dossierDonnees() / "maj");
        std::filesystem::remove(racine() / "Tessane.app" / "Info.json");
        std::filesystem::remove(config().reglages);
        if (*c.installee != '\0') installer(c.installee);
        MiseAJour maj(config());
        // Records the highest ever installed before the check reads the manifest.
        if (*c.retenue != '\0') maj.retenir(c.retenue);
        site->poser(MANIFESTE, signe(signeur, charge(c.offerte).dump()));
        auto const resultat = maj.verifier();
        EXPECT_EQ(resultat, c.resultat) << c.quoi;
        // aJour must be true exactly when nothing is proposed.
        EXPECT_EQ(resultat.aJour(), !c.resultat.proposee) << c.quoi;
    }
}

// Whoever serves the site could serve again an old, validly signed manifest and keep the user
// on an old version: a manifest dated before the newest one seen is refused. The date is a
// day, so one of the same day is not older: the install fetches again what the check just read.
TEST_F(ManifesteSurLeSite, refusesAManifestOlderThanTheNewestSeenButNotOneOfTheSameDay)
{
    // derniereVerification records this clock's day, not the manifest's date.
    test::HorlogeReglable jour;
    jour.instant = test::utc(2026, 12, 20, 12);
    auto c = config();
    c.horloge = &jour;
    auto const poserDate = [&](char const* d) {
        auto payload = charge();
        payload["d"] = d;
        site->poser(MANIFESTE, signe(signeur, payload.dump()));
    };
    struct Etape {
        char const* date;
        std::string phrase;
    };
    // Repeating the newest day is accepted, any earlier day is refused, and a later day moves the
    // newest forward.
    Etape const etapes[] = {
        {"2026-12-01", ""},
        {"2026-12-02", ""},
        {"2026-12-02", ""},
        {"2026-12-01", MANIFESTE_PERIME},
        {"2025-12-31", MANIFESTE_PERIME},
        {"2026-12-03", ""},
    };
    for (auto const& e : etapes) {
        poserDate(e.date);
        EXPECT_EQ(lire(c), e.phrase) << e.date;
    }
    // The newest date is kept both in its own file and under a settings key, and both are checked
    // below.
    MiseAJour const maj(c);
    EXPECT_EQ(maj.datePlusRecente(), "2026-12-03");
    EXPECT_EQ(test::contenu(maj.fichierDatePlusRecente()), "2026-12-03");
    EXPECT_EQ(lireTexteReglage(c.reglages, "majDatePlusRecente"), "2026-12-03");
    EXPECT_EQ(maj.derniereVerification(), "2026-12-20");

    // Either memory alone still refuses; a refused manifest is not a successful check.
    poserDate("2026-12-02");
    jour.instant = test::utc(2026, 12, 24, 12);
    // Removes the file, leaving only the settings' memory of the newest date.
    std::filesystem::remove(maj.fichierDatePlusRecente());
    EXPECT_EQ(lire(c), MANIFESTE_PERIME);
    std::filesystem::remove(c.reglages);
    // Now only the file remembers the newest date.
    test::poser(maj.fichierDatePlusRecente(), "2026-12-03");
    EXPECT_EQ(lire(c), MANIFESTE_PERIME);
    // The clock has moved on, but refused reads leave the last successful check unchanged.
    EXPECT_EQ(maj.derniereVerification(), "2026-12-20");
    // The highest version's memory is where readers expect it, untouched by the dates'.
    EXPECT_FALSE(std::filesystem::exists(maj.fichierPlusHaute()));
}

// The check then the install, as the page does them, on the one manifest of the day.
TEST_F(ManifesteSurLeSite, checksTwiceTheSameManifest)
{
    site->poser(MANIFESTE, bon(signeur));
    MiseAJour maj(config());
    // The second pass reads a manifest of the same day as the first and must not be refused as
    // stale.
    for (int fois = 0; fois < 2; ++fois) {
        auto const proposee = maj.verifier().proposee;
        ASSERT_TRUE(proposee.has_value()) << fois;
        EXPECT_EQ(proposee->version, "1.4.0") << fois;
    }
    // Checking the same manifest twice leaves the newest date at that manifest's own day.
    EXPECT_EQ(maj.datePlusRecente(), "2026-12-01");
}

}  // namespace
}  // namespace tessane
