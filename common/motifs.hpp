#pragma once
// Whole-name tests for the fixed name patterns, read left to right with no backtracking
// beyond what each pattern says: anchored at both ends, case-sensitive, and a trailing
// line break never matches.

#include <cstddef>
#include <string_view>

namespace tessane {

class Curseur {
public:
    explicit constexpr Curseur(std::string_view texte) noexcept : reste_(texte) {}

    constexpr bool litteral(std::string_view attendu) noexcept
    {
        if (!reste_.starts_with(attendu)) return false;
        reste_.remove_prefix(attendu.size());
        return true;
    }
    // Between `min` and `max` ASCII digits, as many as there are.
    constexpr bool chiffres(std::size_t min, std::size_t max) noexcept
    {
        return suite(min, max, [](char c) { return c >= '0' && c <= '9'; });
    }
    constexpr bool chiffres(std::size_t n) noexcept { return chiffres(n, n); }
    // Four digits, a hyphen, two digits, a hyphen, two digits.
    constexpr bool date() noexcept
    {
        return chiffres(4) && litteral("-") && chiffres(2) && litteral("-") && chiffres(2);
    }
    // Lower-case ASCII letters, digits and hyphens.
    constexpr bool minusculesChiffresTirets(std::size_t min, std::size_t max) noexcept
    {
        return suite(min, max, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
    }
    [[nodiscard]] constexpr bool fin() const noexcept { return reste_.empty(); }

private:
    template <typename Classe>
    constexpr bool suite(std::size_t min, std::size_t max, Classe dans) noexcept
    {
        std::size_t n = 0;
        while (n < reste_.size() && n < max && dans(reste_[n])) ++n;
        if (n < min) return false;
        reste_.remove_prefix(n);
        return true;
    }

    std::string_view reste_;
};

}  // namespace tessane
