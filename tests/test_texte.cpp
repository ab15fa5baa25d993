#include "common/chemins.hpp"
#include "common/texte.hpp"
#include "common/utf8_avx2.hpp"
#include "common/utf8_avx512.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tessane {
namespace {

using namespace std::string_literals;

std::string repeter(std::string_view motif, std::size_t fois)
{
    std::string texte;
    for (std::size_t i = 0; i < fois; ++i) texte += motif;
    return texte;
}

struct CasUtf8 {
    std::string texte;
    bool valide;
};

// A sequence inserted in long texts, read 32 or 64 bytes at a time and ASCII skipped 256 at
// a time: on each side of a block's edge and of a group's, and at the end.
template <typename Lire>
void lireAuxBords(CasUtf8 const& cas, Lire const& lire)
{
    for (auto const& remplissage : {repeter("Facture électricité ", 260), repeter("a", 5000)}) {
        for (std::size_t position : {0UL, 29UL, 30UL, 31UL, 32UL, 33UL, 62UL, 63UL, 64UL, 253UL, 254UL, 255UL, 256UL,
                                     4064UL, 4095UL, remplissage.size()}) {
            // Between two characters of the filler.
            while (position < remplissage.size() &&
                   (static_cast<unsigned char>(remplissage[position]) & 0xC0) == 0x80) {
                --position;
            }
            auto long_ = remplissage;
            long_.insert(position, cas.texte);
            EXPECT_EQ(lire(long_), cas.valide) << ::testing::PrintToString(cas.texte) << " à " << position;
        }
    }
}

class Utf8 : public ::testing::TestWithParam<CasUtf8> {};

TEST_P(Utf8, acceptsWellFormedTextAndRefusesEveryMalformedSequence)
{
    // The same sequence alone, after an ASCII run long enough for the eight-byte path,
    // and in the middle of one.
    auto const& [texte, valide] = GetParam();
    for (auto const& variante : {texte, "abcdefghij"s + texte, "abc"s + texte + "defghijklmnop"}) {
        EXPECT_EQ(utf8Valide(variante), valide) << ::testing::PrintToString(variante);
    }
    lireAuxBords(GetParam(), [](std::string const& t) { return utf8Valide(t); });
}

CasUtf8 const SEQUENCES[] = {CasUtf8{"", true},
                             CasUtf8{"facture", true},
                             CasUtf8{"\0"s, true},
                             CasUtf8{"é", true},
                             CasUtf8{"e\u0301", true},
                             CasUtf8{"€", true},
                             CasUtf8{"\U0001F600", true},
                             CasUtf8{"\u07FF\u0800\uFFFF\U00010000\U0010FFFF", true},
                             CasUtf8{"\x80", false},              // lone continuation byte
                             CasUtf8{"\xC3", false},              // cut short
                             CasUtf8{"\xE2\x82", false},          // cut short
                             CasUtf8{"\xF0\x9F\x98", false},      // cut short
                             CasUtf8{"\xC3(", false},             // continuation missing
                             CasUtf8{"\xC0\x80", false},          // overlong NUL
                             CasUtf8{"\xC1\xBF", false},          // overlong
                             CasUtf8{"\xE0\x80\x80", false},      // overlong
                             CasUtf8{"\xF0\x80\x80\x80", false},  // overlong
                             CasUtf8{"\xED\xA0\x80", false},      // surrogate
                             CasUtf8{"\xF4\x90\x80\x80", false},  // above U+10FFFF
                             CasUtf8{"\xF5\x80\x80\x80", false},
                             CasUtf8{"\xFE", false},
                             CasUtf8{"\xFF", false},
                             CasUtf8{"r\xE9sum\xE9", false}};  // Latin-1

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8, ::testing::ValuesIn(SEQUENCES));

// Each wide reader is a case of its own, so that a reader this processor cannot run shows
// as skipped, with the reason, rather than as passed.
struct LecteurLarge {
    char const* nom;
    bool (*disponible)() noexcept;
    bool (*valider)(char const*, std::size_t) noexcept;
};

void PrintTo(LecteurLarge const& lecteur, std::ostream* flux)
{
    *flux << lecteur.nom;
}

class Utf8Large : public ::testing::TestWithParam<LecteurLarge> {
protected:
    void SetUp() override
    {
        if (!GetParam().disponible())
            GTEST_SKIP() << "ce processeur n’a pas " << GetParam().nom << " : ce lecteur n’est pas essayé";
    }

    [[nodiscard]] bool valider(std::string const& texte) const
    {
        return GetParam().valider(texte.data(), texte.size());
    }
};

TEST_P(Utf8Large, acceptsWellFormedTextAndRefusesEveryMalformedSequenceAtEveryEdge)
{
    for (auto const& cas : SEQUENCES) {
        lireAuxBords(cas, [this](std::string const& t) { return valider(t); });
    }
}

// The wide readers against the byte-by-byte one, on texts mixing every kind of sequence
// with random faults, and long ASCII runs that the readers skip.
TEST_P(Utf8Large, agreesWithTheByteByByteReaderOnRandomTexts)
{
    std::string const morceaux[] = {
        "a",    "z ",   "é",        "€",        "\U0001F600",   "\u07FF",       "\U0010FFFF",       "\xED\x9F\xBF",
        "\x80", "\xC3", "\xE2\x82", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5",
        "\xFF"};
    std::string const course(600, 'x');  // holds a whole group of 256 bytes wherever it falls
    std::mt19937 alea{2026};
    int valides = 0;
    for (int essai = 0; essai < 20000; ++essai) {
        std::string texte;
        auto const longueur = alea() % 120;
        for (std::size_t i = 0; i < longueur; ++i) {
            // Faults are rare, so that many texts stay valid.
            auto const n = alea() % 100 < 97 ? alea() % 8 : alea() % std::size(morceaux);
            auto const& morceau = alea() % 40 == 0 ? course : morceaux[n];
            // Shorter than 4096 bytes, a text is read byte by byte by utf8Valide.
            if (texte.size() + morceau.size() >= 4096) break;
            texte += morceau;
        }
        bool const attendu = utf8Valide(texte);
        valides += attendu ? 1 : 0;
        ASSERT_EQ(valider(texte), attendu) << ::testing::PrintToString(texte);
    }
    EXPECT_GT(valides, 2000) << "le tirage doit donner aussi des textes valides";
}

INSTANTIATE_TEST_SUITE_P(Lecteurs, Utf8Large,
                         ::testing::Values(LecteurLarge{"AVX2", avx2Disponible, utf8ValideAvx2},
                                           LecteurLarge{"AVX512", avx512Disponible, utf8ValideAvx512}),
                         [](auto const& cas) { return std::string(cas.param.nom); });

struct CasGraphemes {
    std::string texte;
    std::size_t nombre;
};

class Graphemes : public ::testing::TestWithParam<CasGraphemes> {};

TEST_P(Graphemes, countsCharactersAsTheUserSeesThem)
{
    EXPECT_EQ(nombreGraphemes(GetParam().texte), GetParam().nombre) << GetParam().texte;
}

INSTANTIATE_TEST_SUITE_P(
    Textes, Graphemes,
    ::testing::Values(CasGraphemes{"", 0}, CasGraphemes{"Dupont SARL", 11}, CasGraphemes{"Société", 7},
                      CasGraphemes{"Socie\u0301te\u0301", 7},   // accents written as combining marks
                      CasGraphemes{"e\u0301\u0327", 1},         // two marks on one letter
                      CasGraphemes{"\U0001F1EB\U0001F1F7", 1},  // a flag: two regional indicators
                      CasGraphemes{"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},     // a family, joined
                      CasGraphemes{"\r\n", 1}, CasGraphemes{"\u1100\u1161\u11A8", 1}));  // Hangul jamo

TEST(PremiersGraphemes, neverCutsACharacterApart)
{
    auto const accentues = repeter("e\u0301", 150);
    EXPECT_EQ(premiersGraphemes(accentues, 100), repeter("e\u0301", 100));
    EXPECT_EQ(premiersGraphemes("a\U0001F1EB\U0001F1F7b", 2), "a\U0001F1EB\U0001F1F7");
    EXPECT_EQ(premiersGraphemes("Socie\u0301te\u0301", 5), "Socie\u0301");
}

TEST(PremiersGraphemes, keepsAShorterTextWholeAndGivesNothingForZero)
{
    EXPECT_EQ(premiersGraphemes("facture", 7), "facture");
    EXPECT_EQ(premiersGraphemes("facture", 100), "facture");
    EXPECT_EQ(premiersGraphemes("", 3), "");
    EXPECT_EQ(premiersGraphemes("facture", 0), "");
    EXPECT_EQ(premiersGraphemes(repeter("x", 150), 100), repeter("x", 100));
}

struct CasComposant {
    std::string_view chemin;
    std::string_view dernier;
};

class DernierComposant : public ::testing::TestWithParam<CasComposant> {};

TEST_P(DernierComposant, keepsWhatFollowsTheLastSlash)
{
    EXPECT_EQ(dernierComposant(GetParam().chemin), GetParam().dernier) << GetParam().chemin;
}

INSTANTIATE_TEST_SUITE_P(Chemins, DernierComposant,
                         ::testing::Values(CasComposant{"/Users/x/Documents/Facture.PDF", "Facture.PDF"},
                                           CasComposant{"facture.pdf", "facture.pdf"},
                                           CasComposant{"/facture.pdf", "facture.pdf"},
                                           CasComposant{"dossier/sous-dossier/", "sous-dossier"},
                                           CasComposant{"a//b//", "b"}, CasComposant{"///", "/"},
                                           CasComposant{"/", "/"}, CasComposant{"", ""}, CasComposant{"../x", "x"},
                                           CasComposant{"a:b.pdf", "a:b.pdf"}));

struct CasDecoupe {
    std::string_view nom;
    std::string_view radical;
    std::string_view extension;
};

class DecouperNom : public ::testing::TestWithParam<CasDecoupe> {};

TEST_P(DecouperNom, splitsAtTheLastFullStop)
{
    auto const [radical, extension] = decouperNom(GetParam().nom);
    EXPECT_EQ(radical, GetParam().radical) << GetParam().nom;
    EXPECT_EQ(extension, GetParam().extension) << GetParam().nom;
}

INSTANTIATE_TEST_SUITE_P(Noms, DecouperNom,
                         ::testing::Values(CasDecoupe{"facture.pdf", "facture", "pdf"},
                                           CasDecoupe{"Facture.PDF", "Facture", "PDF"},
                                           CasDecoupe{"archive.tar.gz", "archive.tar", "gz"},
                                           CasDecoupe{"sans-extension", "sans-extension", ""},
                                           CasDecoupe{".facture.pdf", ".facture", "pdf"}, CasDecoupe{"fin.", "fin", ""},
                                           CasDecoupe{"", "", ""}));

}  // namespace
}  // namespace tessane
