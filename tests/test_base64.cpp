#include "common/base64.hpp"

#include <gtest/gtest.h>

namespace tessane {
namespace {

struct CasValable {
    std::string_view octets;
    std::string_view texte;
};

class Base64Valable : public ::testing::TestWithParam<CasValable> {};

TEST_P(Base64Valable, encodesAndDecodesTheRfcVectors)
{
    auto const& [octets, texte] = GetParam();
    EXPECT_EQ(encoderBase64(octets), texte);
    EXPECT_EQ(decoderBase64(texte), std::string(octets));
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Valable,
                         ::testing::Values(CasValable{"", ""}, CasValable{"f", "Zg=="}, CasValable{"fo", "Zm8="},
                                           CasValable{"foo", "Zm9v"}, CasValable{"foob", "Zm9vYg=="},
                                           CasValable{"fooba", "Zm9vYmE="}, CasValable{"foobar", "Zm9vYmFy"},
                                           CasValable{"\xff\xfe\xfd", "//79"}, CasValable{"\xfb\xff", "+/8="}));

class Base64Refuse : public ::testing::TestWithParam<std::string_view> {};

TEST_P(Base64Refuse, refusesTextsThatAreNotStrictBase64)
{
    EXPECT_FALSE(decoderBase64(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Strict, Base64Refuse,
                         ::testing::Values("Zg", "Zg=", "Zm9vY", "Zm9v\n", "Zm9v\nYmFy", "Zm 9v", "Zm9v Ymfy", "Zm9-",
                                           "Zm9_", "=Zm9", "Zg==Zg==", "Z===", "====", "Zm9vYg=a", "Zm9v\r\n",
                                           "Zm9\xc3\xa9", std::string_view("Zm9\0", 4)));

// Long texts go through the decoder's wide steps, which must refuse exactly as the narrow ones.
TEST(Base64, refusesAStrayCharacterAnywhereInALongText)
{
    auto const texte = encoderBase64(std::string(61, '\x5a'));  // 84 characters ending in "=="
    for (std::size_t i = 0; i + 2 < texte.size(); ++i) {
        for (char const intrus : {'\n', '=', '-', '\0', '\xc3'}) {
            auto abime = texte;
            abime[i] = intrus;
            EXPECT_FALSE(decoderBase64(abime).has_value()) << "position " << i << ", caractère " << int{intrus};
        }
    }
}

TEST(Base64, roundTripsEveryByteValueAtEveryLength)
{
    std::string octets;
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(decoderBase64(encoderBase64(octets)), octets) << "longueur " << octets.size();
        octets.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
}

TEST(DepuisB64url, addsTheMissingPaddingAndRefusesAnythingElse)
{
    EXPECT_EQ(depuisB64url("Zm9v"), "foo");
    EXPECT_EQ(depuisB64url("Zm8"), "fo");
    EXPECT_EQ(depuisB64url("Zg"), "f");
    EXPECT_EQ(depuisB64url("-_8"), "\xfb\xff");
    for (std::string_view refuse : {"", "Zm9vY", "Zg==", "Zm8=", "Zm 9v", "Zm9v\n", "Zm+v", "Zm/v"}) {
        EXPECT_FALSE(depuisB64url(refuse)) << refuse;
    }
}

TEST(B64url, roundTripsWithoutPaddingInTheUrlAlphabet)
{
    std::string octets;
    for (int i = 0; i < 100; ++i) {
        auto const texte = versB64url(octets);
        EXPECT_EQ(texte.find_first_of("+/="), std::string::npos) << texte;
        EXPECT_EQ(depuisB64url(texte).value_or("(refusé)"), octets.empty() ? "(refusé)" : octets);
        octets.push_back(static_cast<char>((i * 53 + 7) & 0xFF));
    }
}

}  // namespace
}  // namespace tessane
