#include "common/utf8_avx512.hpp"

#include "common/utf8_simd.hpp"

#include <immintrin.h>

namespace tessane {

namespace {

// The masked forms with every bit set: the plain ones start from an undefined register, which
// GCC 12 takes for an uninitialised variable.
constexpr __mmask8 TOUS_8 = 0xFF;
constexpr __mmask16 TOUS_16 = 0xFFFF;

struct Avx512 {
    using V = __m512i;
    static constexpr std::size_t LARGEUR = 64;

    static V zero() noexcept { return _mm512_setzero_si512(); }
    static V et(V a, V b) noexcept { return _mm512_and_si512(a, b); }
    static V ou(V a, V b) noexcept { return _mm512_or_si512(a, b); }
    static V oux(V a, V b) noexcept { return _mm512_xor_si512(a, b); }
    static V octets(unsigned char x) noexcept { return _mm512_set1_epi8(static_cast<char>(x)); }
    static V table(std::uint8_t const (&t)[16]) noexcept
    {
        return _mm512_maskz_broadcast_i32x4(TOUS_16, _mm_loadu_si128(reinterpret_cast<__m128i const*>(t)));
    }
    static V choisir(V table, V indices) noexcept { return _mm512_shuffle_epi8(table, indices); }
    static V hauts(V v) noexcept { return bas(_mm512_srli_epi16(v, 4)); }
    static V bas(V v) noexcept { return _mm512_and_si512(v, octets(0x0F)); }
    static V soustraire(V a, V b) noexcept { return _mm512_subs_epu8(a, b); }
    // Each 16-byte lane is joined to the lane before it, the first to the previous block's last.
    template <int N>
    static V precedent(V v, V avant) noexcept
    {
        return _mm512_alignr_epi8(v, _mm512_maskz_alignr_epi64(TOUS_8, v, avant, 6), 16 - N);
    }
    static V marquer(V v) noexcept { return _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(v, v), octets(0x80)); }
    static V charger(void const* p) noexcept { return _mm512_loadu_si512(p); }
    static bool sansHaut(V v) noexcept { return _mm512_movepi8_mask(v) == 0; }
    static bool nul(V v) noexcept { return _mm512_test_epi8_mask(v, v) == 0; }
};

}  // namespace

bool utf8ValideAvx512(char const* p, std::size_t reste) noexcept
{
    return utf8::valider<Avx512>(p, reste);
}

}  // namespace tessane
