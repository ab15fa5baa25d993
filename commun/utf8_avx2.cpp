#include "commun/utf8_avx2.hpp"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace tessane {

namespace {

// What a pair of bytes (previous, current) may be wrong with; a pair is in error when the
// three tables agree on one bit.
constexpr std::uint8_t TROP_COURT = 1 << 0;   // a lead byte not followed by a continuation
constexpr std::uint8_t TROP_LONG = 1 << 1;    // ASCII followed by a continuation
constexpr std::uint8_t LONG_3 = 1 << 2;       // overlong three-byte form
constexpr std::uint8_t TROP_GRAND = 1 << 3;   // above U+10FFFF
constexpr std::uint8_t SURROGAT = 1 << 4;     // U+D800 to U+DFFF
constexpr std::uint8_t LONG_2 = 1 << 5;       // overlong two-byte form
constexpr std::uint8_t GRAND_1000 = 1 << 6;   // above U+10FFFF, second byte 1000____
constexpr std::uint8_t LONG_4 = 1 << 6;       // overlong four-byte form
constexpr std::uint8_t DEUX_SUITES = 1 << 7;  // two continuations (legal only inside long forms)
constexpr std::uint8_t RETENUE = TROP_COURT | TROP_LONG | DEUX_SUITES;

using V = __m256i;

V table(std::uint8_t const (&t)[16]) noexcept
{
    V const moitie = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<__m128i const*>(t)));
    return _mm256_permute2x128_si256(moitie, moitie, 0x00);
}

// The input shifted right by N bytes across the two blocks: byte i is the byte N before i.
template <int N>
V precedent(V entree, V avant) noexcept
{
    return _mm256_alignr_epi8(entree, _mm256_permute2x128_si256(avant, entree, 0x21), 16 - N);
}

V hauts(V v) noexcept
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

constexpr std::uint8_t OCTET_1_HAUT[16] = {
    TROP_LONG, TROP_LONG, TROP_LONG, TROP_LONG, TROP_LONG, TROP_LONG, TROP_LONG, TROP_LONG,
    DEUX_SUITES, DEUX_SUITES, DEUX_SUITES, DEUX_SUITES,
    TROP_COURT | LONG_2,
    TROP_COURT,
    TROP_COURT | LONG_3 | SURROGAT,
    TROP_COURT | TROP_GRAND | GRAND_1000 | LONG_4};
constexpr std::uint8_t OCTET_1_BAS[16] = {
    RETENUE | LONG_3 | LONG_2 | LONG_4,
    RETENUE | LONG_2,
    RETENUE,
    RETENUE,
    RETENUE | TROP_GRAND,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000 | SURROGAT,
    RETENUE | TROP_GRAND | GRAND_1000,
    RETENUE | TROP_GRAND | GRAND_1000};
constexpr std::uint8_t OCTET_2_HAUT[16] = {
    TROP_COURT, TROP_COURT, TROP_COURT, TROP_COURT, TROP_COURT, TROP_COURT, TROP_COURT, TROP_COURT,
    TROP_LONG | LONG_2 | DEUX_SUITES | LONG_3 | GRAND_1000 | LONG_4,
    TROP_LONG | LONG_2 | DEUX_SUITES | LONG_3 | TROP_GRAND,
    TROP_LONG | LONG_2 | DEUX_SUITES | SURROGAT | TROP_GRAND,
    TROP_LONG | LONG_2 | DEUX_SUITES | SURROGAT | TROP_GRAND,
    TROP_COURT, TROP_COURT, TROP_COURT, TROP_COURT};

struct Validation {
    V erreur = _mm256_setzero_si256();
    V avant = _mm256_setzero_si256();
    V incomplet = _mm256_setzero_si256();  // a long form begun in the last bytes of the block

    void bloc(V entree) noexcept
    {
        if (_mm256_movemask_epi8(entree) == 0) {
            // ASCII: only a form left open by the previous block can be wrong here.
            erreur = _mm256_or_si256(erreur, incomplet);
            avant = entree;
            incomplet = _mm256_setzero_si256();
            return;
        }
        V const p1 = precedent<1>(entree, avant);
        V const cas = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(table(OCTET_1_HAUT), hauts(p1)),
                             _mm256_shuffle_epi8(table(OCTET_1_BAS), _mm256_and_si256(p1, _mm256_set1_epi8(0x0F)))),
            _mm256_shuffle_epi8(table(OCTET_2_HAUT), hauts(entree)));
        // Where a third or fourth byte must be: two after a 1110____, three after a 11110___.
        V const troisieme = _mm256_subs_epu8(precedent<2>(entree, avant), _mm256_set1_epi8(static_cast<char>(0xDF)));
        V const quatrieme = _mm256_subs_epu8(precedent<3>(entree, avant), _mm256_set1_epi8(static_cast<char>(0xEF)));
        V const doit = _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_or_si256(troisieme, quatrieme), _mm256_setzero_si256()),
                                        _mm256_set1_epi8(static_cast<char>(0x80)));
        erreur = _mm256_or_si256(erreur, _mm256_xor_si256(doit, cas));
        // Lead bytes too close to the end for their sequence to fit in this block.
        V const plafonds = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                                            static_cast<char>(0xDF), static_cast<char>(0xBF));
        incomplet = _mm256_subs_epu8(entree, plafonds);
        avant = entree;
    }
};

}  // namespace

bool utf8ValideAvx2(char const* p, std::size_t reste) noexcept
{
    Validation v;
    for (; reste >= 32; p += 32, reste -= 32) {
        v.bloc(_mm256_loadu_si256(reinterpret_cast<V const*>(p)));
        // Stop early on a fault, without testing every block.
        if ((reste & 0xFFFF) < 32 && !_mm256_testz_si256(v.erreur, v.erreur)) return false;
    }
    if (reste > 0) {
        alignas(32) char dernier[32] = {};
        std::memcpy(dernier, p, reste);
        v.bloc(_mm256_load_si256(reinterpret_cast<V const*>(dernier)));
    }
    v.erreur = _mm256_or_si256(v.erreur, v.incomplet);
    return _mm256_testz_si256(v.erreur, v.erreur) != 0;
}

}  // namespace tessane
