// Strict base64 both ways, against memcpy of the same buffer.

#include "bench/materiel.hpp"
#include "bench/ratios.hpp"
#include "common/base64.hpp"

#include <cstdint>
#include <cstring>

namespace tessane::banc {

namespace {

// The document's base64, as the page sends it.
std::string const& texte20Mo()
{
    // Built once, on first use, from its own call to octetsAleatoires, separate from the buffer in
    // octets20Mo.
    static std::string const texte = encoderBase64(octetsAleatoires(20 * MO));
    return texte;
}

std::string const& octets20Mo()
{
    static std::string const octets = octetsAleatoires(20 * MO);
    return octets;
}

// The floor: a memcpy of the same size into a buffer allocated before timing, with ClobberMemory
// so the copy is not optimised away.
void copier(benchmark::State& etat, std::string const& source)
{
    std::string copie(source.size(), '\0');
    for (auto _ : etat) {
        std::memcpy(copie.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(source.size()));
}

void decoder(benchmark::State& etat)
{
    auto const& texte = texte20Mo();
    for (auto _ : etat) {
        auto octets = decoderBase64(texte);
        // A text that fails to decode marks the run as failed instead of timing an early exit.
        if (!octets) etat.SkipWithError("le texte ne se décode pas");
        benchmark::DoNotOptimize(octets);
    }
    // Bytes are counted on the text's size so the speed compares with copier on the same text.
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(texte.size()));
}

void encoder(benchmark::State& etat)
{
    auto const& octets = octets20Mo();
    for (auto _ : etat) {
        auto texte = encoderBase64(octets);
        benchmark::DoNotOptimize(texte);
    }
    etat.SetBytesProcessed(etat.iterations() * static_cast<std::int64_t>(octets.size()));
}

// The names given here and by BENCHMARK_CAPTURE ("copier/texteBase64De20Mo", "copier/octets20Mo")
// are the ones the declarations below look up.
BENCHMARK(decoder)->Name("decoderBase64/20Mo")->Apply(reglerMesure);
BENCHMARK_CAPTURE(copier, texteBase64De20Mo, texte20Mo())->Apply(reglerMesure);
BENCHMARK(encoder)->Name("encoderBase64/20Mo")->Apply(reglerMesure);
BENCHMARK_CAPTURE(copier, octets20Mo, octets20Mo())->Apply(reglerMesure);

// Speeds on the same buffer: at least an eighth of memcpy's is at most eight times its time.
[[maybe_unused]] bool const DECLARES = declarer({.libelle = "décodage base64 20 Mo, plancher memcpy",
                                                 .mesure = "decoderBase64/20Mo",
                                                 .plancher = "copier/texteBase64De20Mo",
                                                 .objectif = 8}) &&
                                       declarer({.libelle = "encodage base64 20 Mo, plancher memcpy",
                                                 .mesure = "encoderBase64/20Mo",
                                                 .plancher = "copier/octets20Mo",
                                                 .objectif = 8});

}  // namespace

}  // namespace tessane::banc
