/*
 * Supplies the AVX2 forms of the vector operations that utf8::valider is written over, and the
 * validator instantiated with them. Vectors are 32 bytes in two 16-byte lanes, which table and
 * precedent must repeat or cross; callers check avx2Disponible first.
 */
#include "common/utf8_avx2.hpp"

#include "common/utf8_simd.hpp"

#include <immintrin.h>

namespace tessane {

namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr std::size_t LARGEUR = 32;

    static V zero() noexcept { return _mm256_setzero_si256(); }
    static V et(V a, V b) noexcept { return _mm256_and_si256(a, b); }
    static V ou(V a, V b) noexcept { return _mm256_or_si256(a, b); }
    static V oux(V a, V b) noexcept { return _mm256_xor_si256(a, b); }
    static V octets(unsigned char x) noexcept { return _mm256_set1_epi8(static_cast<char>(x)); }
    static V table(std::uint8_t const (&t)[16]) noexcept
    {
        // shuffle_epi8 looks up entries only within each 16-byte lane, so the table is copied into
        // both lanes.
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<__m128i const*>(t)));
    }
    static V choisir(V table, V indices) noexcept { return _mm256_shuffle_epi8(table, indices); }
    static V hauts(V v) noexcept { return bas(_mm256_srli_epi16(v, 4)); }
    static V bas(V v) noexcept { return _mm256_and_si256(v, octets(0x0F)); }
    static V soustraire(V a, V b) noexcept { return _mm256_subs_epu8(a, b); }
    template <int N>
    static V precedent(V v, V avant) noexcept
    {
        // The permute pairs avant's high lane with v's low lane, so the per-lane alignr can reach
        // the bytes before each lane: with N = 1, byte 0 comes from avant's byte 31 and byte 16
        // from v's byte 15.
        return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(avant, v, 0x21), 16 - N);
    }
    // The bytes to mark are below 0x40, positive as signed bytes.
    static V marquer(V v) noexcept { return _mm256_and_si256(_mm256_cmpgt_epi8(v, zero()), octets(0x80)); }
    static V charger(void const* p) noexcept { return _mm256_loadu_si256(static_cast<V const*>(p)); }
    static bool sansHaut(V v) noexcept { return _mm256_movemask_epi8(v) == 0; }
    static bool nul(V v) noexcept { return _mm256_testz_si256(v, v) != 0; }
};

}  // namespace

bool utf8ValideAvx2(char const* p, std::size_t reste) noexcept
{
    return utf8::valider<Avx2>(p, reste);
}

}  // namespace tessane
