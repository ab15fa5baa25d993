#include "common/texte.hpp"

#include "common/utf8_avx2.hpp"
#include "common/utf8_avx512.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace tessane {

namespace {

// Length of the valid UTF-8 sequence at `p`, or 0 when it is not one (overlong forms,
// surrogates and values above U+10FFFF are refused).
std::size_t sequence(unsigned char const* p, std::size_t reste) noexcept
{
    auto const suite = [&](std::size_t i) { return i < reste && (p[i] & 0xC0) == 0x80; };
    unsigned char const c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return suite(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!suite(1) || !suite(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!suite(1) || !suite(2) || !suite(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

// Whether the bytes at `p` are the valid start of a sequence that the end of the text cuts.
bool coupee(unsigned char const* p, std::size_t reste) noexcept
{
    std::size_t attendus = 0;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) attendus = 2;
    if (p[0] >= 0xE0 && p[0] <= 0xEF) attendus = 3;
    if (p[0] >= 0xF0 && p[0] <= 0xF4) attendus = 4;
    if (attendus == 0 || reste >= attendus) return false;
    for (std::size_t i = 1; i < reste; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
    }
    return true;
}

struct Fermeture {
    void operator()(UBreakIterator* i) const noexcept { ubrk_close(i); }
    void operator()(UText* t) const noexcept { utext_close(t); }
};

// Walks the text's grapheme boundaries; calls `arret(index, offset)` at each one
// until it returns true.
template <typename Arret>
std::size_t parcourir(std::string_view texte, Arret arret)
{
    UErrorCode etat = U_ZERO_ERROR;
    std::unique_ptr<UText, Fermeture> const ut{
        utext_openUTF8(nullptr, texte.data(), static_cast<int64_t>(texte.size()), &etat)};
    std::unique_ptr<UBreakIterator, Fermeture> const it{ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &etat)};
    if (U_FAILURE(etat)) throw std::runtime_error("découpage du texte impossible");
    ubrk_setUText(it.get(), ut.get(), &etat);
    if (U_FAILURE(etat)) throw std::runtime_error("découpage du texte impossible");
    std::size_t n = 0;
    for (int32_t fin = ubrk_next(it.get()); fin != UBRK_DONE; fin = ubrk_next(it.get())) {
        ++n;
        if (arret(n, static_cast<std::size_t>(fin))) break;
    }
    return n;
}

}  // namespace

bool utf8Valide(std::string_view texte) noexcept
{
    return prefixeUtf8Valide(texte) == texte.size();
}

namespace {

std::optional<std::size_t> prefixeScalaire(std::string_view texte) noexcept
{
    auto const* p = reinterpret_cast<unsigned char const*>(texte.data());
    std::size_t reste = texte.size();
    while (reste > 0) {
        // ASCII runs, the common case, eight bytes at a time.
        while (reste >= 8) {
            std::uint64_t bloc = 0;
            std::memcpy(&bloc, p, 8);
            if ((bloc & 0x8080808080808080ULL) != 0) break;
            p += 8;
            reste -= 8;
        }
        if (reste == 0) break;
        if (*p < 0x80) {
            ++p;
            --reste;
            continue;
        }
        auto const n = sequence(p, reste);
        if (n == 0) {
            if (coupee(p, reste)) break;
            return std::nullopt;
        }
        p += n;
        reste -= n;
    }
    return texte.size() - reste;
}

}  // namespace

bool avx2Disponible() noexcept
{
    return __builtin_cpu_supports("avx2");
}

bool avx512Disponible() noexcept
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

namespace {

using LecteurLarge = bool (*)(char const*, std::size_t) noexcept;

// The widest reader the processor has; none without AVX2.
LecteurLarge lecteurLarge() noexcept
{
    if (avx512Disponible()) return utf8ValideAvx512;
    if (avx2Disponible()) return utf8ValideAvx2;
    return nullptr;
}

}  // namespace

std::optional<std::size_t> prefixeUtf8Valide(std::string_view texte) noexcept
{
    static LecteurLarge const large = lecteurLarge();
    if (large == nullptr || texte.size() < 4096) return prefixeScalaire(texte);
    // All but the last character at full width; the tail, which may be cut, as usual. The
    // split falls where a character starts, so each side is valid when the whole is.
    auto n = texte.size();
    for (int suites = 0; suites < 4 && (static_cast<unsigned char>(texte[n - 1]) & 0xC0) == 0x80; ++suites) --n;
    --n;
    if (!large(texte.data(), n)) return std::nullopt;
    auto const fin = prefixeScalaire(texte.substr(n));
    if (!fin) return std::nullopt;
    return n + *fin;
}

std::size_t nombreGraphemes(std::string_view texte)
{
    if (texte.empty()) return 0;
    return parcourir(texte, [](std::size_t, std::size_t) { return false; });
}

std::string_view premiersGraphemes(std::string_view texte, std::size_t n)
{
    if (n == 0) return texte.substr(0, 0);
    std::size_t coupe = texte.size();
    if (texte.empty()) return texte;
    parcourir(texte, [&](std::size_t compte, std::size_t offset) {
        if (compte < n) return false;
        coupe = offset;
        return true;
    });
    return texte.substr(0, coupe);
}

std::string_view rogner(std::string_view texte) noexcept
{
    constexpr std::string_view blancs = " \t\n\r\v\f";
    auto const debut = texte.find_first_not_of(blancs);
    if (debut == std::string_view::npos) return {};
    return texte.substr(debut, texte.find_last_not_of(blancs) - debut + 1);
}

std::vector<std::string_view> morceaux(std::string_view texte, char separateur)
{
    std::vector<std::string_view> resultat;
    for (std::size_t debut = 0;;) {
        auto const fin = texte.find(separateur, debut);
        resultat.push_back(texte.substr(debut, fin - debut));
        if (fin == std::string_view::npos) return resultat;
        debut = fin + 1;
    }
}

}  // namespace tessane
