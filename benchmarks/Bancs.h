#pragma once

/** Registration of the benchmark cases. Each *_bench.cpp adds its cases with a
    `bancs::Inscrire` object; main() registers them with Google Benchmark, with a
    fixed iteration count when the program is given `--iterations=N` (so that an
    instruction count under callgrind covers a known length of audio).

    Fil : banc d'essai
    Temps réel : non
*/

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bancs
{
struct Cas
{
    std::string nom;
    std::function<void (benchmark::State&)> corps;
    int iterations = 0;   // fixed count for the cases that measure over wall time; 0 lets the library choose
};

inline std::vector<Cas>& liste()
{
    static std::vector<Cas> cas;
    return cas;
}

struct Inscrire
{
    Inscrire (std::string nom, std::function<void (benchmark::State&)> corps, int iterations = 0)
    {
        liste().push_back ({ std::move (nom), std::move (corps), iterations });
    }
};
} // namespace bancs
