#include "commun/utf8_avx512.hpp"

#include "commun/utf8_tables.hpp"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace tessane {

namespace {

using namespace utf8;

using V = __m512i;

// The masked forms with every bit set: the plain ones start from an undefined register, which
// GCC 12 takes for an uninitialised variable.
constexpr __mmask8 TOUS_8 = 0xFF;
constexpr __mmask16 TOUS_16 = 0xFFFF;

V table(std::uint8_t const (&t)[16]) noexcept
{
    return _mm512_maskz_broadcast_i32x4(TOUS_16, _mm_loadu_si128(reinterpret_cast<__m128i const*>(t)));
}

// The input shifted right by N bytes across the two blocks: byte i is the byte N before i.
// Each 16-byte lane is joined to the lane before it, the first to the previous block's last.
template <int N>
V precedent(V entree, V avant) noexcept
{
    return _mm512_alignr_epi8(entree, _mm512_maskz_alignr_epi64(TOUS_8, entree, avant, 6), 16 - N);
}

V hauts(V v) noexcept
{
    return _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F));
}

// Lead bytes too close to the end for their sequence to fit in the block: above these.
alignas(64) constexpr std::uint8_t PLAFONDS[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};

struct Validation {
    V erreur = _mm512_setzero_si512();
    V avant = _mm512_setzero_si512();
    V incomplet = _mm512_setzero_si512();  // a long form begun in the last bytes of the block

    // Blocks of ASCII, `dernier` the last of them: only a form left open before them can be wrong.
    void ascii(V dernier) noexcept
    {
        erreur = _mm512_or_si512(erreur, incomplet);
        avant = dernier;
        incomplet = _mm512_setzero_si512();
    }

    void bloc(V entree) noexcept
    {
        V const p1 = precedent<1>(entree, avant);
        V const cas = _mm512_and_si512(
            _mm512_and_si512(_mm512_shuffle_epi8(table(OCTET_1_HAUT), hauts(p1)),
                             _mm512_shuffle_epi8(table(OCTET_1_BAS), _mm512_and_si512(p1, _mm512_set1_epi8(0x0F)))),
            _mm512_shuffle_epi8(table(OCTET_2_HAUT), hauts(entree)));
        // Where a third or fourth byte must be: two after a 1110____, three after a 11110___.
        V const troisieme = _mm512_subs_epu8(precedent<2>(entree, avant), _mm512_set1_epi8(static_cast<char>(0xDF)));
        V const quatrieme = _mm512_subs_epu8(precedent<3>(entree, avant), _mm512_set1_epi8(static_cast<char>(0xEF)));
        V const l34 = _mm512_or_si512(troisieme, quatrieme);
        V const doit =
            _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(l34, l34), _mm512_set1_epi8(static_cast<char>(0x80)));
        erreur = _mm512_or_si512(erreur, _mm512_xor_si512(doit, cas));
        incomplet = _mm512_subs_epu8(entree, _mm512_load_si512(PLAFONDS));
        avant = entree;
    }
};

// ASCII is skipped 256 bytes at a time, as in the AVX2 reader.
constexpr std::size_t BLOCS_PAR_GROUPE = 4;
constexpr std::size_t GROUPE = 64 * BLOCS_PAR_GROUPE;

}  // namespace

bool utf8ValideAvx512(char const* p, std::size_t reste) noexcept
{
    Validation v;
    for (; reste >= GROUPE; p += GROUPE, reste -= GROUPE) {
        V blocs[BLOCS_PAR_GROUPE];
        V tous = _mm512_setzero_si512();
        for (std::size_t i = 0; i < BLOCS_PAR_GROUPE; ++i) {
            blocs[i] = _mm512_loadu_si512(p + 64 * i);
            tous = _mm512_or_si512(tous, blocs[i]);
        }
        if (_mm512_movepi8_mask(tous) == 0) {
            v.ascii(blocs[BLOCS_PAR_GROUPE - 1]);
        } else {
            for (V const bloc : blocs) v.bloc(bloc);
        }
        // Stop early on a fault, without testing every group.
        if ((reste & 0xFFFF) < GROUPE && _mm512_test_epi8_mask(v.erreur, v.erreur) != 0) return false;
    }
    for (; reste >= 64; p += 64, reste -= 64) v.bloc(_mm512_loadu_si512(p));
    if (reste > 0) {
        alignas(64) char dernier[64] = {};
        std::memcpy(dernier, p, reste);
        v.bloc(_mm512_load_si512(dernier));
    }
    v.erreur = _mm512_or_si512(v.erreur, v.incomplet);
    return _mm512_test_epi8_mask(v.erreur, v.erreur) == 0;
}

}  // namespace tessane
