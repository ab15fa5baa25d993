#include "tests/e2e/parcours.hpp"

#include <fstream>
#include <thread>

namespace tessane::e2e {

void Parcours::installerParcours(std::string const& script, std::vector<std::string> const& etapes)
{
    std::ofstream(pages() / "index.js", std::ios::app) << contenu(path(TESSANE_PARCOURS) / script);
    std::filesystem::copy_file(path(TESSANE_PARCOURS) / "outils.js", pages() / "essai-outils.js",
                               std::filesystem::copy_options::overwrite_existing);
    for (auto const& etape : etapes) {
        poser(essai() / ("etape-" + etape + ".txt"), "");
        guets_.emplace(etape, std::make_unique<test::Guet>(essai(), "etape-" + etape + ".txt"));
    }
}

bool Parcours::atteinte(std::string const& etape, std::chrono::milliseconds delai)
{
    if (guets_.at(etape)->attendre(delai)) return true;
    ADD_FAILURE() << "étape « " << etape << " » non atteinte ; la page dit : " << attendreResultats(10s).dump(2);
    return false;
}

void Parcours::suite(std::string const& etape) const
{
    poser(essai() / ("suite-" + etape + ".txt"), "ok");
}

void Parcours::photographier(std::string const& fenetre, std::string const& nom) const
{
    // The window's pixels under Xvfb follow the page by a second or two.
    std::this_thread::sleep_for(2500ms);
    auto const image = path(TESSANE_SORTIES) / nom;
    std::filesystem::create_directories(image.parent_path());
    EXPECT_TRUE(attendreQue(
        [&] {
            return outil({"import", "-window", fenetre, image.string()}).code == 0;
        },
        10s))
        << nom;
}

}  // namespace tessane::e2e
