#include "tests/support/fichiers.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessane::test {

std::string contenu(std::filesystem::path const& chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
}

void poser(std::filesystem::path const& chemin, std::string_view octets)
{
    if (chemin.has_parent_path()) std::filesystem::create_directories(chemin.parent_path());
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    // A set-up that silently wrote nothing would make a test pass or fail for the wrong reason.
    if (!flux.flush()) throw std::runtime_error("écriture impossible : " + chemin.string());
}

}  // namespace tessane::test
