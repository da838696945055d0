/*
 * Connects the processor's parameter tree to the link member. brancher stores three lambdas in the
 * member, each capturing only a reference to the tree: one builds the parameter list and two apply
 * a leader's value to one parameter. The list walks the processor's parameters in host order and
 * skips any that are not ranged. Both setters look the parameter up by ID, ignore an unknown one,
 * and end in poser, which wraps the change in begin and end gesture calls.
 */
#include "link/Brancher.h"

#include <cmath>

namespace velquor::reseau
{
namespace
{
    // One complete host gesture. A value that is not a number is refused: limiting it
    // to the range would leave it not a number, and the parameter with it.
    void poser (juce::RangedAudioParameter& p, float normalise)
    {
        if (std::isnan (normalise))
            return;
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalise);
        p.endChangeGesture();
    }
} // namespace

juce::var listeDesParametres (juce::AudioProcessorValueTreeState& arbre)
{
    juce::Array<juce::var> liste;

    for (auto* parametre : arbre.processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parametre);
        if (p == nullptr)
            continue;

        const auto id = p->getParameterID();
        const auto nom = p->getName (40);
        const float valeur = p->getValue();
        // brut is the same value in the parameter's own range, mapped back through its
        // normalisable range.
        const float brut = p->convertFrom0to1 (valeur);
        auto texte = p->getCurrentValueAsText();
        const auto label = p->getLabel();
        // The label is added only when the text lacks it: "3.0" with label "dB" becomes "3.0 dB",
        // while "3.0 dB" stays as it is.
        if (label.isNotEmpty() && ! p->getCurrentValueAsText().endsWith (label))
            texte << " " << label;

        liste.add (objet ({ { "id", id },
                            { "nom", nom },
                            { "valeur", static_cast<double> (valeur) },
                            { "brut", static_cast<double> (brut) },
                            { "texte", texte },
                            { "pas", p->getNumSteps() } }));
    }

    return liste;
}

void brancher (Membre& membre, juce::AudioProcessorValueTreeState& arbre)
{
    membre.listeParametres = [&arbre] { return listeDesParametres (arbre); };

    membre.reglerValeur = [&arbre] (const juce::String& id, float valeur)
    {
        // NaN passes jlimit unchanged, because its comparisons are false, and is then refused
        // inside poser.
        if (auto* p = arbre.getParameter (id))
            poser (*p, juce::jlimit (0.0f, 1.0f, valeur));
    };

    membre.reglerBrut = [&arbre] (const juce::String& id, float valeur)
    {
        auto* p = arbre.getParameter (id);
        // NaN is refused before the clamp, since limiting it to the range would still leave NaN.
        if (p == nullptr || std::isnan (valeur))
            return;
        const auto& plage = p->getNormalisableRange();
        // Clamped to the range ends, then normalised: in a range of -60 to 0, a value of 12
        // becomes 0, which normalises to 1.
        poser (*p, p->convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
    };
}
} // namespace velquor::reseau
