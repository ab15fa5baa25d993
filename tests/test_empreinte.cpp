/*
 * Checks that empreinteFichier gives the same lower-case hexadecimal digest as empreinteOctets
 * over the same bytes, and the same as sha256sum, for sizes around its read chunk. It also checks
 * that a missing path or a directory raises an ErreurSysteme whose message names the failing file.
 */
#include "common/empreinte.hpp"
#include "common/erreurs.hpp"
#include "tests/support/bac_a_sable.hpp"
#include "tests/support/processus.hpp"

#include <gtest/gtest.h>
#include <random>

namespace tessane::test {
namespace {

class Empreinte : public BacASable {};

// One size to hash; the name is both the file created under racine() and the label printed when
// that case fails.
struct CasEmpreinte {
    char const* nom;
    std::size_t taille;
};

// Around the 1 MiB chunk: nothing, less, exactly one (then an empty read), one and a byte.
constexpr CasEmpreinte CAS_TAILLES[] = {
    {"vide", 0},
    {"petit", 3},
    {"un_mio", std::size_t{1} << 20},
    {"un_mio_et_un", (std::size_t{1} << 20) + 1},
    {"trois_mio_et_demi", (std::size_t{7} << 19)},
};

// The standard's known answers, in lower-case hexadecimal.
TEST(EmpreinteOctets, givesLowerCaseHexadecimal)
{
    EXPECT_EQ(empreinteOctets(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(empreinteOctets("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Empreinte, EqualsTheDigestOfTheWholeContentAroundTheChunkSize)
{
    // A fixed seed gives the same bytes on every run, so a failing size reproduces; the cast keeps
    // only the low byte of each 32-bit draw.
    std::mt19937 alea{42};
    for (auto const& cas : CAS_TAILLES) {
        std::string octets(cas.taille, '\0');
        for (auto& c : octets) c = static_cast<char>(alea());
        auto const fichier = racine() / cas.nom;
        poser(fichier, octets);
        // The largest case, 7 << 19 = 3,670,016 bytes, is three full 1 MiB chunks followed by a
        // half one.
        EXPECT_EQ(empreinteFichier(fichier), empreinteOctets(octets)) << cas.nom;
    }
}

TEST_F(Empreinte, OfAnEmptyFileIsTheDigestOfNothing)
{
    poser(racine() / "vide", "");
    EXPECT_EQ(empreinteFichier(racine() / "vide"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(Empreinte, AgreesWithTheSystemTool)
{
    std::mt19937_64 alea{7};
    // 5,000,003 bytes is not a multiple of 1 MiB, so the last chunk read is a partial one.
    std::string octets(5'000'003, '\0');
    for (auto& c : octets) c = static_cast<char>(alea());
    auto const fichier = racine() / "paquet.zip";
    poser(fichier, octets);
    Lancement commande;
    commande.arguments = {"sha256sum", fichier.string()};
    auto const resultat = lancer(commande);
    ASSERT_EQ(resultat.code, 0) << resultat.erreurs;
    // sha256sum prints 64 hexadecimal characters before the file name, so only that prefix is
    // compared.
    EXPECT_EQ(empreinteFichier(fichier), resultat.sortie.substr(0, 64));
}

TEST_F(Empreinte, OfAFileThatCannotBeReadIsAPlatformErrorNamingIt)
{
    // The message quotes only the last path component, not the sandbox path, and gives a different
    // reason for a directory.
    EXPECT_EQ(messageDe<ErreurSysteme>([&] { (void)empreinteFichier(racine() / "absent.zip"); }),
              "Impossible de lire « absent.zip » : le fichier ou le dossier n’existe pas.");
    EXPECT_EQ(messageDe<ErreurSysteme>([&] { (void)empreinteFichier(maison()); }),
              "Impossible de lire « maison » : c’est un dossier.");
}

}  // namespace
}  // namespace tessane::test
