/*
 * Runs the processor's measurement thread. run waits one period, then periode resets each meter
 * value that the audio side accumulated, taking it with an atomic exchange. While the member is
 * connected, dernierSignal is under a second old and samples were counted, it averages each of the
 * four bands' summed reduction over that count, keeps the peaks, converts levels to dB and sends
 * one "mesures" object. Otherwise, if the leader asked for a listen within two minutes, it sends
 * only that listen's status. demandeRecente reads the request instant under the listen's own lock.
 */
#include "link/FilMesures.h"

#include "link/Json.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
// Age limit for dernierSignal; past it the period counts as silent.
constexpr double SIGNAL_RECENT_MS = 1000.0;
// A listen request older than this, 120 s, is no longer reported.
constexpr double DEMANDE_RECENTE_MS = 120000.0;
} // namespace

MultibandeProcessor::FilMesures::FilMesures (MultibandeProcessor& proprietaire)
    : juce::Thread ("Moxite mesures"),
      processeur (proprietaire)
{
}

float MultibandeProcessor::FilMesures::decibels (float lineaire) noexcept
{
    if (! (lineaire > 0.0f))
        return -150.0f;
    // The floor also catches tiny positives: 1e-9 gives -180 dB, which is held at -150.
    return std::max (20.0f * std::log10 (lineaire), -150.0f);
}

void MultibandeProcessor::FilMesures::run()
{
    while (! threadShouldExit())
    {
        wait (periodeMs.load()); // a stop request wakes it at once
        periode();
    }
}

bool MultibandeProcessor::FilMesures::demandeRecente() const
{
    double instant;
    {
        const std::lock_guard<std::mutex> garde (processeur.ecouteChef.verrou);
        instant = processeur.ecouteChef.instantDemande;
    }
    // An instant of 0 or less never counts. A request made at 5000 ms stays recent until 125000
    // ms.
    return instant > 0.0 && juce::Time::getMillisecondCounterHiRes() - instant < DEMANDE_RECENTE_MS;
}

void MultibandeProcessor::FilMesures::periode()
{
    using velquor::reseau::objet;
    auto& p = processeur;

    const double maintenant = juce::Time::getMillisecondCounterHiRes();

    // Drained on every pass, sent or not, so that each message covers one period only.
    const float crete = p.creteEntree.exchange (0.0f);
    double sommes[4];
    float maxima[4], niveaux[4];
    for (int k = 0; k < 4; ++k)
    {
        sommes[k] = p.sommeReduction[k].exchange (0.0);
        maxima[k] = p.reductionCrete[k].exchange (0.0f);
        niveaux[k] = p.niveauCrete[k].exchange (0.0f);
    }
    // The sample count is drained with the sums, so each average divides one period's sum by the
    // same period's count.
    const auto n = p.echantillons.exchange (0);

    // Returning after the drain discards the period's values while no leader is connected.
    if (! p.membre.connecte.load())
        return;

    // n > 0 also keeps the average below from dividing by zero.
    if (maintenant - p.dernierSignal.load() < SIGNAL_RECENT_MS && n > 0)
    {
        juce::Array<juce::var> bandes;
        double plusForteMoyenne = 0.0, plusFortMaximum = 0.0;

        for (int k = 0; k < 4; ++k)
        {
            // A summed reduction of 1200 over n = 400 samples gives a mean of 3.
            const double moyenne = sommes[k] / static_cast<double> (n);
            const double maximum = maxima[k];
            bandes.add (objet ({ { "bande", multibande::ids::NOMS_EN[k] },
                                 { "reduction", moyenne },
                                 { "reductionCrete", maximum },
                                 { "niveau", static_cast<double> (decibels (niveaux[k])) } }));

            // Comparisons with NaN are false: a band that is not a number changes nothing.
            if (moyenne > plusForteMoyenne)
                plusForteMoyenne = moyenne;
            if (maximum > plusFortMaximum)
                plusFortMaximum = maximum;
        }

        // The overall reduction is the largest band mean and the largest band peak. Both start at
        // 0, so bands with only negative values report 0.
        const auto mesures = objet ({ { "type", "mesures" },
                                      { "entree", static_cast<double> (decibels (crete)) },
                                      { "reduction", plusForteMoyenne },
                                      { "reductionCrete", plusFortMaximum },
                                      { "bandes", bandes } });
        // When a listen is recent, its status rides on the measurements instead of going out as a
        // separate message.
        if (demandeRecente())
            mesures.getDynamicObject()->setProperty ("ecouteChef", p.ecouteChef.etat());
        p.membre.envoyer (mesures);
    }
    else if (demandeRecente())
    {
        // Sent only when there is no signal to measure, so the leader still sees the listen's
        // status.
        p.membre.envoyer (objet ({ { "type", "ecoute-chef" }, { "ecouteChef", p.ecouteChef.etat() } }));
    }
}
