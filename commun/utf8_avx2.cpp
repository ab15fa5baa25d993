#include "commun/utf8_avx2.hpp"

#include "commun/utf8_tables.hpp"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace tessane {

namespace {

using namespace utf8;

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

struct Validation {
    V erreur = _mm256_setzero_si256();
    V avant = _mm256_setzero_si256();
    V incomplet = _mm256_setzero_si256();  // a long form begun in the last bytes of the block

    // Blocks of ASCII, `dernier` the last of them: only a form left open before them can be wrong.
    void ascii(V dernier) noexcept
    {
        erreur = _mm256_or_si256(erreur, incomplet);
        avant = dernier;
        incomplet = _mm256_setzero_si256();
    }

    void bloc(V entree) noexcept
    {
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

// ASCII is skipped a group of blocks at a time: block by block, the test would be a branch
// that the accents of French text make unpredictable, and cost more than it saves.
constexpr std::size_t BLOCS_PAR_GROUPE = 8;
constexpr std::size_t GROUPE = 32 * BLOCS_PAR_GROUPE;

}  // namespace

bool utf8ValideAvx2(char const* p, std::size_t reste) noexcept
{
    Validation v;
    for (; reste >= GROUPE; p += GROUPE, reste -= GROUPE) {
        V blocs[BLOCS_PAR_GROUPE];
        V tous = _mm256_setzero_si256();
        for (std::size_t i = 0; i < BLOCS_PAR_GROUPE; ++i) {
            blocs[i] = _mm256_loadu_si256(reinterpret_cast<V const*>(p + 32 * i));
            tous = _mm256_or_si256(tous, blocs[i]);
        }
        if (_mm256_movemask_epi8(tous) == 0) {
            v.ascii(blocs[BLOCS_PAR_GROUPE - 1]);
        } else {
            for (V const bloc : blocs) v.bloc(bloc);
        }
        // Stop early on a fault, without testing every group.
        if ((reste & 0xFFFF) < GROUPE && !_mm256_testz_si256(v.erreur, v.erreur)) return false;
    }
    for (; reste >= 32; p += 32, reste -= 32) v.bloc(_mm256_loadu_si256(reinterpret_cast<V const*>(p)));
    if (reste > 0) {
        alignas(32) char dernier[32] = {};
        std::memcpy(dernier, p, reste);
        v.bloc(_mm256_load_si256(reinterpret_cast<V const*>(dernier)));
    }
    v.erreur = _mm256_or_si256(v.erreur, v.incomplet);
    return _mm256_testz_si256(v.erreur, v.erreur) != 0;
}

}  // namespace tessane
