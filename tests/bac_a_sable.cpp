#include "tests/bac_a_sable.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tessane::test {

void BacASable::SetUp()
{
    std::string modele = (std::filesystem::temp_directory_path() / "tessane-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    racine_ = modele;
    std::filesystem::create_directories(maison());
    std::filesystem::create_directories(racine_ / "donnees");
}

void BacASable::TearDown()
{
    std::error_code ec;
    std::filesystem::remove_all(racine_, ec);
}

std::string contenu(std::filesystem::path const& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

void poser(std::filesystem::path const& chemin, std::string_view octets)
{
    std::filesystem::create_directories(chemin.parent_path());
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

std::vector<std::string> listing(std::filesystem::path const& dossier)
{
    std::vector<std::string> noms;
    std::error_code ec;
    for (auto const& entree : std::filesystem::directory_iterator(dossier, ec)) noms.push_back(entree.path().filename());
    std::sort(noms.begin(), noms.end());
    return noms;
}

}  // namespace tessane::test
