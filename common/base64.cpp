#include "common/base64.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tessane {

namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 input bits: half the lookups of a plain table.
constexpr auto PAIRES = [] {
    std::array<std::array<char, 2>, 4096> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = {ALPHABET[i >> 6], ALPHABET[i & 63]};
    return t;
}();

constexpr std::uint32_t INVALIDE = 0x01FFFFFF;

// One table per position in a quad, each holding its sextet already shifted to where it
// lands in the three output bytes, so a quad decodes with four lookups and three ORs;
// any invalid character sets bits above the 24 useful ones.
template <int POSITION>
constexpr auto tableDecodage()
{
    std::array<std::uint32_t, 256> t{};
    t.fill(INVALIDE);
    for (std::uint32_t v = 0; v < 64; ++v) {
        auto const c = static_cast<unsigned char>(ALPHABET[v]);
        t[c] = v << (18 - 6 * POSITION);
    }
    return t;
}
constexpr auto D0 = tableDecodage<0>();
constexpr auto D1 = tableDecodage<1>();
constexpr auto D2 = tableDecodage<2>();
constexpr auto D3 = tableDecodage<3>();

inline std::uint32_t quad(unsigned char const* p) noexcept
{
    return D0[p[0]] | D1[p[1]] | D2[p[2]] | D3[p[3]];
}

inline void ecrire3(char* sortie, std::uint32_t n) noexcept
{
    sortie[0] = static_cast<char>(n >> 16);
    sortie[1] = static_cast<char>(n >> 8);
    sortie[2] = static_cast<char>(n);
}

// Eight bytes as one word, the first byte the most significant, whatever the machine.
inline std::uint64_t lireGrandBout(unsigned char const* p) noexcept
{
    std::uint64_t mot = 0;
    std::memcpy(&mot, p, sizeof mot);
    if constexpr (std::endian::native == std::endian::little) mot = __builtin_bswap64(mot);
    return mot;
}

inline void ecrireGrandBout(char* sortie, std::uint64_t mot) noexcept
{
    if constexpr (std::endian::native == std::endian::little) mot = __builtin_bswap64(mot);
    std::memcpy(sortie, &mot, sizeof mot);
}

inline void ecrirePaire(char* sortie, std::uint64_t douzeBits) noexcept
{
    std::memcpy(sortie, PAIRES[douzeBits & 0xFFF].data(), 2);
}

}  // namespace

std::string encoderBase64(std::string_view octets)
{
    std::string sortie((octets.size() + 2) / 3 * 4, '\0');
    auto const* p = reinterpret_cast<unsigned char const*>(octets.data());
    char* o = sortie.data();
    std::size_t i = 0;
    // Six bytes per step through one eight-byte load, while eight remain readable.
    for (; i + 8 <= octets.size(); i += 6, o += 8) {
        auto const n = lireGrandBout(p + i);
        ecrirePaire(o, n >> 52);
        ecrirePaire(o + 2, n >> 40);
        ecrirePaire(o + 4, n >> 28);
        ecrirePaire(o + 6, n >> 16);
    }
    for (; i + 3 <= octets.size(); i += 3, o += 4) {
        std::uint32_t const n = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        ecrirePaire(o, n >> 12);
        ecrirePaire(o + 2, n);
    }
    if (auto const reste = octets.size() - i; reste > 0) {
        std::uint32_t n = std::uint32_t{p[i]} << 16;
        if (reste == 2) n |= std::uint32_t{p[i + 1]} << 8;
        o[0] = ALPHABET[n >> 18];
        o[1] = ALPHABET[(n >> 12) & 63];
        o[2] = reste == 2 ? ALPHABET[(n >> 6) & 63] : '=';
        o[3] = '=';
    }
    return sortie;
}

std::optional<std::string> decoderBase64(std::string_view texte)
{
    if (texte.size() % 4 != 0) return std::nullopt;
    if (texte.empty()) return std::string{};
    std::size_t remplissage = 0;
    if (texte.back() == '=') remplissage = texte[texte.size() - 2] == '=' ? 2 : 1;

    std::string sortie(texte.size() / 4 * 3 - remplissage, '\0');
    auto const* p = reinterpret_cast<unsigned char const*>(texte.data());
    char* o = sortie.data();
    std::size_t const quadsPleins = texte.size() / 4 - 1;
    std::uint32_t erreurs = 0;
    std::size_t q = 0;
    // Two quads per step, stored as one eight-byte word whose last two bytes the next step
    // overwrites: stopping three quads before the last keeps them inside the output.
    for (; q + 3 <= quadsPleins; q += 2, p += 8, o += 6) {
        std::uint32_t const a = quad(p);
        std::uint32_t const b = quad(p + 4);
        erreurs |= a | b;
        ecrireGrandBout(o, (std::uint64_t{a} << 40) | (std::uint64_t{b} << 16));
    }
    for (; q < quadsPleins; ++q, p += 4, o += 3) {
        std::uint32_t const n = quad(p);
        erreurs |= n;
        ecrire3(o, n);
    }
    if ((erreurs & ~0xFFFFFFu) != 0) return std::nullopt;

    // The last quad carries the padding, if any.
    unsigned char dernier[4] = {p[0], p[1], p[2], p[3]};
    for (std::size_t k = 4 - remplissage; k < 4; ++k) dernier[k] = 'A';
    std::uint32_t const n = quad(dernier);
    if ((n & ~0xFFFFFFu) != 0) return std::nullopt;
    char fin[3];
    ecrire3(fin, n);
    for (std::size_t k = 0; k < 3 - remplissage; ++k) o[k] = fin[k];
    return sortie;
}

std::string versB64url(std::string_view octets)
{
    auto texte = encoderBase64(octets);
    while (!texte.empty() && texte.back() == '=') texte.pop_back();
    for (char& c : texte) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return texte;
}

std::optional<std::string> depuisB64url(std::string_view texte)
{
    if (texte.empty()) return std::nullopt;
    std::string standard{texte};
    for (char& c : standard) {
        bool const alphabet =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!alphabet) return std::nullopt;
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (standard.size() % 4 != 0) standard.push_back('=');
    return decoderBase64(standard);
}

}  // namespace tessane
