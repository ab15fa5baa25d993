#include "update/liens.hpp"

#include <climits>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessane {

namespace {

constexpr int SAUTS_MAX = 40;  // as the system's own limit on links followed in one path

void ajouterDevant(std::deque<std::string>& file, std::filesystem::path const& chemin)
{
    std::vector<std::string> morceaux;
    for (auto const& morceau : chemin) morceaux.push_back(morceau.native());
    file.insert(file.begin(), morceaux.begin(), morceaux.end());
}

}  // namespace

bool resteDans(std::filesystem::path const& racine, std::filesystem::path const& relatif) noexcept
{
    try {
        if (relatif.is_absolute()) return false;
        std::deque<std::string> file;
        ajouterDevant(file, relatif);
        std::vector<std::string> pile;  // resolved components below the root
        int sauts = 0;
        while (!file.empty()) {
            auto const morceau = std::move(file.front());
            file.pop_front();
            if (morceau.empty() || morceau == ".") continue;
            if (morceau == "..") {
                if (pile.empty()) return false;
                pile.pop_back();
                continue;
            }
            auto ici = racine;
            for (auto const& p : pile) ici /= p;
            ici /= morceau;
            struct stat info {};
            if (::lstat(ici.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
                pile.push_back(morceau);
                continue;
            }
            if (++sauts > SAUTS_MAX) return false;
            char cible[PATH_MAX];
            auto const n = ::readlink(ici.c_str(), cible, sizeof cible);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof cible) return false;
            std::filesystem::path const suite{std::string(cible, static_cast<std::size_t>(n))};
            if (suite.is_absolute()) return false;
            ajouterDevant(file, suite);
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tessane
