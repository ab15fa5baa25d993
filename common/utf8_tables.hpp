#pragma once
// The three 16-entry tables of the wide UTF-8 readers (see utf8_avx2.hpp), indexed by the high
// and low halves of a byte and the high half of the byte after it. Constants only: this header
// is included by files built for different processors.

#include <cstdint>

namespace tessane::utf8 {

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

constexpr std::uint8_t OCTET_1_HAUT[16] = {TROP_LONG,
                                           TROP_LONG,
                                           TROP_LONG,
                                           TROP_LONG,
                                           TROP_LONG,
                                           TROP_LONG,
                                           TROP_LONG,
                                           TROP_LONG,
                                           DEUX_SUITES,
                                           DEUX_SUITES,
                                           DEUX_SUITES,
                                           DEUX_SUITES,
                                           TROP_COURT | LONG_2,
                                           TROP_COURT,
                                           TROP_COURT | LONG_3 | SURROGAT,
                                           TROP_COURT | TROP_GRAND | GRAND_1000 | LONG_4};
constexpr std::uint8_t OCTET_1_BAS[16] = {RETENUE | LONG_3 | LONG_2 | LONG_4,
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
constexpr std::uint8_t OCTET_2_HAUT[16] = {TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_LONG | LONG_2 | DEUX_SUITES | LONG_3 | GRAND_1000 | LONG_4,
                                           TROP_LONG | LONG_2 | DEUX_SUITES | LONG_3 | TROP_GRAND,
                                           TROP_LONG | LONG_2 | DEUX_SUITES | SURROGAT | TROP_GRAND,
                                           TROP_LONG | LONG_2 | DEUX_SUITES | SURROGAT | TROP_GRAND,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT,
                                           TROP_COURT};

}  // namespace tessane::utf8
