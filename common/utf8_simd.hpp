#pragma once
// The method of the wide UTF-8 readers (see utf8_avx2.hpp), written once over the vector
// operations of one instruction set. Templates only, each instantiated with a type local to
// the one file built for its instruction set: no copy built for one processor can stand in for
// code that runs on another.
//
// The operations `I` gives (V is its vector of LARGEUR bytes):
//   zero(), et(a, b), ou(a, b), oux(a, b), octets(x): every byte x,
//   table(t): a 16-entry table in every lane, choisir(table, v): its entries at v's bytes (0–15),
//   hauts(v), bas(v): each byte's high and low half, soustraire(a, b): saturating, per byte,
//   precedent<N>(v, avant): byte i is the byte N before i, across the two blocks,
//   marquer(v): 0x80 where a byte is not zero, 0 elsewhere,
//   charger(p): LARGEUR bytes, unaligned; sansHaut(v): no byte 0x80 or above; nul(v).

#include "common/utf8_tables.hpp"

#include <cstddef>
#include <cstring>

namespace tessane::utf8 {

// Lead bytes too close to a block's end for their sequence to fit: above the last LARGEUR of these.
alignas(64) constexpr std::uint8_t PLAFONDS[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};

template <class I>
struct Validation {
    using V = typename I::V;
    V erreur = I::zero();
    V avant = I::zero();
    V incomplet = I::zero();  // a long form begun in the last bytes of the block

    // Blocks of ASCII, `dernier` the last of them: only a form left open before them can be wrong.
    void ascii(V dernier) noexcept
    {
        erreur = I::ou(erreur, incomplet);
        avant = dernier;
        incomplet = I::zero();
    }

    void bloc(V entree) noexcept
    {
        V const p1 = I::template precedent<1>(entree, avant);
        V const cas = I::et(
            I::et(I::choisir(I::table(OCTET_1_HAUT), I::hauts(p1)), I::choisir(I::table(OCTET_1_BAS), I::bas(p1))),
            I::choisir(I::table(OCTET_2_HAUT), I::hauts(entree)));
        // Where a third or fourth byte must be: two after a 1110____, three after a 11110___.
        V const troisieme = I::soustraire(I::template precedent<2>(entree, avant), I::octets(0xDF));
        V const quatrieme = I::soustraire(I::template precedent<3>(entree, avant), I::octets(0xEF));
        erreur = I::ou(erreur, I::oux(I::marquer(I::ou(troisieme, quatrieme)), cas));
        incomplet = I::soustraire(entree, I::charger(PLAFONDS + sizeof PLAFONDS - I::LARGEUR));
        avant = entree;
    }
};

// ASCII is skipped a group of blocks (256 bytes) at a time: block by block, the test would be
// a branch that the accents of French text make unpredictable, and cost more than it saves.
template <class I>
bool valider(char const* p, std::size_t reste) noexcept
{
    using V = typename I::V;
    constexpr std::size_t GROUPE = 256;
    constexpr std::size_t BLOCS_PAR_GROUPE = GROUPE / I::LARGEUR;
    Validation<I> v;
    for (; reste >= GROUPE; p += GROUPE, reste -= GROUPE) {
        V blocs[BLOCS_PAR_GROUPE];
        V tous = I::zero();
        for (std::size_t i = 0; i < BLOCS_PAR_GROUPE; ++i) {
            blocs[i] = I::charger(p + I::LARGEUR * i);
            tous = I::ou(tous, blocs[i]);
        }
        if (I::sansHaut(tous)) {
            v.ascii(blocs[BLOCS_PAR_GROUPE - 1]);
        } else {
            for (V const bloc : blocs) v.bloc(bloc);
        }
        // Stop early on a fault, without testing every group.
        if ((reste & 0xFFFF) < GROUPE && !I::nul(v.erreur)) return false;
    }
    for (; reste >= I::LARGEUR; p += I::LARGEUR, reste -= I::LARGEUR) v.bloc(I::charger(p));
    if (reste > 0) {
        char dernier[I::LARGEUR] = {};
        std::memcpy(dernier, p, reste);
        v.bloc(I::charger(dernier));
    }
    return I::nul(I::ou(v.erreur, v.incomplet));
}

}  // namespace tessane::utf8
