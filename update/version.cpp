#include "update/version.hpp"

#include "common/base64.hpp"
#include "common/motifs.hpp"

#include <algorithm>

namespace tessane {

namespace {

bool chiffre(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Reads "d{1,3}.d{1,3}.d{1,3}" from the cursor's start.
bool version(Curseur& c) noexcept
{
    return c.chiffres(1, 3) && c.litteral(".") && c.chiffres(1, 3) && c.litteral(".") && c.chiffres(1, 3);
}

}  // namespace

std::optional<NombresVersion> nombresVersion(std::string_view texte) noexcept
{
    Curseur c{texte};
    if (!(version(c) && c.fin())) return std::nullopt;
    NombresVersion n{};
    std::size_t i = 0;
    for (char const ch : texte) {
        if (ch == '.') {
            ++i;
        } else {
            n[i] = n[i] * 10 + (ch - '0');
        }
    }
    return n;
}

int comparerVersions(std::string_view a, std::string_view b) noexcept
{
    auto const na = nombresVersion(a);
    auto const nb = nombresVersion(b);
    if (!na || !nb) return 0;
    if (*na < *nb) return -1;
    return *na > *nb ? 1 : 0;
}

std::optional<std::string> versionDuNom(std::string_view nom)
{
    constexpr std::string_view fin = ".app";
    if (!nom.ends_with(fin)) return std::nullopt;
    auto const avant = nom.substr(0, nom.size() - fin.size());
    // The leftmost start from which a whole version reaches exactly the ".app" ending.
    for (std::size_t debut = 0; debut < avant.size(); ++debut) {
        if (!chiffre(avant[debut])) continue;
        Curseur c{avant.substr(debut)};
        if (version(c) && c.fin()) return std::string(avant.substr(debut));
    }
    return std::nullopt;
}

}  // namespace tessane
