/*
 * Builds the host parameter layout: three crossovers, phase, output, mix and delta, then for each
 * of the four bands threshold, ratio, attack, release, gain, solo and bypass, 35 in all, each with
 * ID version 1. It also builds the per-band IDs and the texts the host shows for float values.
 */
#include "processor/Parametres.h"

#include "engine/Reglages.h"

#include <cmath>

namespace multibande::ids
{
juce::String parBande (const char* racine, int bande)
{
    return juce::String (racine) + juce::String (bande);
}
} // namespace multibande::ids

namespace multibande::textes
{
namespace
{
    // The framework's number texts: a decimal point whatever the host's C locale.
    juce::String uneDecimale (float valeur) { return juce::String ((double) valeur, 1); }
    // Nearest integer with halves to the even neighbour (the default rounding mode).
    juce::String entier (float valeur) { return juce::String ((long long) std::nearbyint (valeur)); }
} // namespace

juce::String decibels (float valeur, int)
{
    // The plus sign goes only above 0.04, so a value whose text rounds to 0.0 gets none; negative
    // values carry their own minus.
    return (valeur > 0.04f ? "+" : "") + uneDecimale (valeur);
}

juce::String frequence (float valeur, int) { return entier (valeur); }

juce::String temps (float valeur, int)
{
    // One decimal would read 10.0 from 9.95 on, so whole numbers are shown: 9.94 gives 9.9, 9.95
    // gives 10, and 250.5 gives 250 by even rounding.
    return valeur < 9.95f ? uneDecimale (valeur) : entier (valeur);
}

juce::String ratio (float valeur, int)
{
    // Example: 2 gives 2.0:1; from 9.95 on, the framework's default double text is used.
    return (valeur < 9.95f ? uneDecimale (valeur) : juce::String ((double) valeur)) + ":1";
}

juce::String pourcent (float valeur, int) { return entier (valeur); }
} // namespace multibande::textes

namespace
{
// Skew that puts `centre` at normalised 0.5, in single precision.
float inclinaison (float debut, float fin, float centre)
{
    // The range maps a proportion p to debut + (fin - debut) p^(1/skew), so p = 0.5 lands on
    // centre; centre must lie strictly between debut and fin for the skew to be positive.
    return std::log (0.5f) / std::log ((centre - debut) / (fin - debut));
}

juce::NormalisableRange<float> plage (float debut, float fin, float pas, float skew = 1.0f)
{
    return { debut, fin, pas, skew };
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout reglages()
{
    using namespace multibande;
    using Attributs = juce::AudioParameterFloatAttributes;

    const auto db = Attributs().withLabel ("dB").withStringFromValueFunction (textes::decibels);
    const auto hz = Attributs().withLabel ("Hz").withStringFromValueFunction (textes::frequence);
    const auto ms = Attributs().withLabel ("ms").withStringFromValueFunction (textes::temps);
    const auto rapport = Attributs().withStringFromValueFunction (textes::ratio);
    const auto pc = Attributs().withLabel ("%").withStringFromValueFunction (textes::pourcent);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto flottant = [&layout] (const juce::String& id, const juce::String& nom, juce::NormalisableRange<float> r,
                               float defaut, const Attributs& a)
    {
        // Each parameter goes in as it is built, so the order of the calls below is the host's
        // order.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, nom, r, defaut, a));
    };
    auto interrupteur = [&layout] (const juce::String& id, const juce::String& nom)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, nom, false));
    };

    // The centre is the geometric mean, about 692.8 Hz, which gives a skew of about 0.218.
    const auto coupes = plage (30.0f, 16000.0f, 1.0f, inclinaison (30.0f, 16000.0f, std::sqrt (30.0f * 16000.0f)));
    for (int i = 0; i < 3; ++i)
        flottant (ids::COUPES[i], "Crossover " + juce::String (i + 1), coupes, COUPES_DEFAUT[i], hz);

    // Index 0, Zero Latency, is the default; the processor reads a raw value above 0.5 as linear
    // phase.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::PHASE, 1 }, "Phase",
                                                              juce::StringArray { "Zero Latency", "Linear Phase" }, 0));
    flottant (ids::SORTIE, "Output", plage (-12.0f, 12.0f, 0.1f), 0.0f, db);
    flottant (ids::MIX, "Mix", plage (0.0f, 100.0f, 1.0f), 100.0f, pc);
    interrupteur (ids::DELTA, "Delta");

    for (int b = 0; b < 4; ++b)
    {
        const int n = b + 1;
        const juce::String prefixe = juce::String (ids::NOMS_EN[b]) + " ";
        flottant (ids::parBande (ids::SEUIL, n), prefixe + "Threshold", plage (-60.0f, 0.0f, 0.1f), 0.0f, db);
        // Mid-travel skews: ratio 4 gives about 0.375, attack 10 ms about 0.203, and release 200
        // ms about 0.25.
        flottant (ids::parBande (ids::RATIO, n), prefixe + "Ratio", plage (1.0f, 20.0f, 0.01f, inclinaison (1.0f, 20.0f, 4.0f)), 2.0f, rapport);
        flottant (ids::parBande (ids::ATTAQUE, n), prefixe + "Attack", plage (0.1f, 300.0f, 0.1f, inclinaison (0.1f, 300.0f, 10.0f)),
                  ATTAQUE_DEFAUT[b], ms);
        flottant (ids::parBande (ids::RELACHE, n), prefixe + "Release", plage (10.0f, 3000.0f, 1.0f, inclinaison (10.0f, 3000.0f, 200.0f)),
                  RELACHE_DEFAUT[b], ms);
        flottant (ids::parBande (ids::GAIN, n), prefixe + "Gain", plage (-12.0f, 12.0f, 0.1f), 0.0f, db);
        interrupteur (ids::parBande (ids::SOLO, n), prefixe + "Solo");
        interrupteur (ids::parBande (ids::BYPASS, n), prefixe + "Bypass");
    }
    return layout;
}
