// One leader message as the link takes it: parsed (the reader's share) and dispatched to
// a processor's parameters or its leader listen (the message thread's share), from the
// few-hundred-byte messages a leader sends to the longest and widest frames it may send.

#include "Bancs.h"

#include "link/Json.h"
#include "processor/PluginProcessor.h"
#include "tests/link/Charges.h"

#include <string>
#include <vector>

namespace
{
using velquor::reseau::Membre;

// Lien/Lecture: the reader's share (parsing). Lien/Message: the message thread's share
// (dispatching a parsed message, and letting it go), timed over batches of 16 messages
// parsed beforehand: divide its time by 16, or read its items per second.
void inscrire (const char* nom, std::string charge)
{
    bancs::Inscrire (std::string ("Lien/Lecture/") + nom, [charge] (benchmark::State& etat)
    {
        for (auto _ : etat)
            benchmark::DoNotOptimize (velquor::reseau::lireJson (charge.data(), charge.size()));
        etat.SetBytesProcessed ((int64_t) etat.iterations() * (int64_t) charge.size());
    });

    bancs::Inscrire (std::string ("Lien/Message/") + nom, [charge] (benchmark::State& etat)
    {
        MultibandeProcessor p;
        p.prepareToPlay (48000.0, 512); // a leader listen then really starts listening
        Membre::Connexion connexion (p.membre);
        constexpr int LOT = 16;
        std::vector<juce::var> lot;
        for (auto _ : etat)
        {
            etat.PauseTiming();
            for (int i = 0; i < LOT; ++i)
                lot.push_back (velquor::reseau::lireJson (charge.data(), charge.size()));
            etat.ResumeTiming();
            for (const auto& message : lot)
                connexion.messageReceived (message);
            lot.clear();
        }
        etat.SetItemsProcessed ((int64_t) etat.iterations() * LOT);
    });
}

const bool inscrits = []
{
    inscrire ("regler", R"({"type": "regler", "parametre": "gain2", "brut": -3.5})");
    inscrire ("ecoute-chef", R"({"type": "ecoute-chef", "n": 12})");
    inscrire ("le_plus_long", essai::reglerLePlusLong());
    inscrire ("le_plus_large_lu", essai::objetLarge (1, velquor::reseau::MEMBRES_MAX - 1));
    inscrire ("le_plus_large", essai::objetLarge (1, 0));
    return true;
}();
} // namespace
