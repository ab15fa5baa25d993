#include "update/version.hpp"

#include <gtest/gtest.h>

namespace tessane {
namespace {

TEST(NombresVersion, readsThreeGroupsOfOneToThreeDigits)
{
    EXPECT_EQ(nombresVersion("0.0.0"), (NombresVersion{0, 0, 0}));
    EXPECT_EQ(nombresVersion("001.002.003"), (NombresVersion{1, 2, 3}));
    EXPECT_EQ(nombresVersion("12.4.103"), (NombresVersion{12, 4, 103}));
    for (std::string_view refuse : {"1.2", "1.2.3.4", "1.2.3\n", "v1.2.3", "1.2.3-beta", "1234.0.0", " 1.2.3", "",
                                    "1..3", "1.2.", "a.b.c", "1.2.3 "}) {
        EXPECT_FALSE(nombresVersion(refuse)) << refuse;
    }
}

struct Comparaison {
    std::string_view a;
    std::string_view b;
    int attendu;
};

class ComparerVersions : public ::testing::TestWithParam<Comparaison> {};

TEST_P(ComparerVersions, comparesNumericallyAndTreatsInvalidTextsAsEqual)
{
    auto const& [a, b, attendu] = GetParam();
    EXPECT_EQ(comparerVersions(a, b), attendu) << a << " / " << b;
}

INSTANTIATE_TEST_SUITE_P(Table, ComparerVersions,
                         ::testing::Values(Comparaison{"1.2.3", "1.2.3", 0}, Comparaison{"1.02.3", "1.2.3", 0},
                                           Comparaison{"1.2", "1.2.3", 0}, Comparaison{"1.2.3", "abc", 0},
                                           Comparaison{"1.9.9", "1.10.0", -1}, Comparaison{"2.0.0", "1.999.999", 1},
                                           Comparaison{"1.2.4", "1.2.3", 1}, Comparaison{"0.0.0", "0.0.1", -1}));

TEST(VersionDuNom, findsTheVersionJustBeforeTheAppEnding)
{
    struct Cas {
        std::string_view nom;
        std::optional<std::string> version;
    };
    for (auto const& [nom, version] :
         {Cas{"Tessane 1.4.2.app", "1.4.2"}, Cas{"Tessane 1234.5.6.app", "234.5.6"},
          Cas{"Tessane-1.0.12.app", "1.0.12"}, Cas{"1.2.3.app", "1.2.3"}, Cas{"Tessane.app", std::nullopt},
          Cas{"Tessane 1.4.app", std::nullopt}, Cas{"Tessane 1.4.2.app.zip", std::nullopt},
          Cas{"Tessane 1.4.2.APP", std::nullopt}, Cas{"Tessane 1.2.3456.app", std::nullopt}}) {
        EXPECT_EQ(versionDuNom(nom), version) << nom;
    }
}

}  // namespace
}  // namespace tessane
