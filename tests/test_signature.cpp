#include "tests/support/signeur.hpp"
#include "update/signature.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessane {
namespace {

TEST(Signature, passesEveryVectorOfTheP256RawSignatureSuite)
{
    std::ifstream flux(std::string(TESSANE_VECTEURS) + "/ecdsa_secp256r1_sha256_p1363_test.json");
    ASSERT_TRUE(flux.good());
    auto const suite = nlohmann::json::parse(flux);
    int vus = 0;
    for (auto const& groupe : suite["testGroups"]) {
        auto const cle = test::depuisHex(groupe["publicKey"]["uncompressed"].get<std::string>());
        ASSERT_TRUE(cleValable(cle));
        for (auto const& cas : groupe["tests"]) {
            bool const attendu = cas["result"] == "valid";
            ASSERT_NE(cas["result"], "acceptable");
            EXPECT_EQ(signatureValable(cle, test::depuisHex(cas["sig"].get<std::string>()),
                                       test::depuisHex(cas["msg"].get<std::string>())),
                      attendu)
                << "tcId " << cas["tcId"] << " : " << cas["comment"];
            ++vus;
        }
    }
    EXPECT_EQ(vus, suite["numberOfTests"].get<int>());
}

TEST(Signature, refusesKeysThatAreNotPointsOfTheCurve)
{
    test::Signeur const signeur;
    auto cle = signeur.publique();
    ASSERT_TRUE(cleValable(cle));
    EXPECT_FALSE(cleValable(cle.substr(0, 64)));
    EXPECT_FALSE(cleValable(""));
    auto compressee = cle;
    compressee[0] = '\x02';
    EXPECT_FALSE(cleValable(compressee));
    auto horsCourbe = cle;
    horsCourbe[64] = static_cast<char>(horsCourbe[64] ^ 1);
    EXPECT_FALSE(cleValable(horsCourbe));
    EXPECT_FALSE(signatureValable(horsCourbe, signeur.signer("x"), "x"));
}

TEST(Signature, acceptsOnlyTheSignedMessageUnderItsKey)
{
    test::Signeur const signeur;
    test::Signeur const autre;
    auto const signature = signeur.signer("VEMOMAJ1.abc");
    EXPECT_TRUE(signatureValable(signeur.publique(), signature, "VEMOMAJ1.abc"));
    EXPECT_FALSE(signatureValable(signeur.publique(), signature, "VEMOMAJ1.abd"));
    EXPECT_FALSE(signatureValable(autre.publique(), signature, "VEMOMAJ1.abc"));
    EXPECT_FALSE(signatureValable(signeur.publique(), signature.substr(0, 63), "VEMOMAJ1.abc"));
}

}  // namespace
}  // namespace tessane
