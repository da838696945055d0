// The Auto result: the settings list and the French summary of what was done.

#include "autosetting/ResultatAuto.h"

#include "processor/Parametres.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace multibande
{
namespace
{
    // Literals holding escaped multibyte bytes go through fromUTF8 so those bytes are read as
    // UTF-8 text.
    juce::String utf8 (const char* texte) { return juce::String::fromUTF8 (texte); }

    /** One decimal, decimal comma: 2 gives "2,0". */
    juce::String nombre (double v)
    {
        // The classic locale makes the stream always write '.' whatever the global locale is, so
        // the replacement below reliably turns 3.14 into "3,1".
        std::ostringstream flux;
        flux.imbue (std::locale::classic());
        flux.setf (std::ios::fixed);
        flux.precision (1);
        flux << v;
        return juce::String (flux.str()).replaceCharacter ('.', ',');
    }

    /** "a" alone when a and b show the same, else "a à b". */
    juce::String plage (double a, double b)
    {
        // Values less than 0.05 apart collapse to one figure, so plage (4.0, 4.02) gives "4,0"
        // alone rather than a range showing the same figure twice.
        if (std::abs (b - a) < 0.05)
            return nombre (a);
        return nombre (a) + utf8 (" \xc3\xa0 ") + nombre (b);
    }

    juce::String article (juce::String const& nom)
    {
        // Only "aigu" takes the elided article: article ("aigu") gives "l'aigu" and article
        // ("grave") gives "le grave".
        return (nom == "aigu" ? "l'" : "le ") + nom;
    }
} // namespace

velquor::autoreglage::Resultat resultatDe (AnalyseAuto const& analyse)
{
    velquor::autoreglage::Resultat r;

    // At least one active band is required. This also guarantees that the min and max sentinels
    // below are replaced before the summary uses them.
    bool unePresente = false;
    for (auto const& b : analyse.bandes)
        unePresente = unePresente || b.active;
    // Failure returns before any setting is pushed, so only the error text is filled.
    if (analyse.creteEntree < -50.0 || ! unePresente)
    {
        r.erreur = utf8 ("je n'entends presque rien : lance un passage o\xc3\xb9 le mix joue");
        return r;
    }

    // The three global values come first, then seven per band for four bands, which gives 3 + 28 =
    // 31 entries.
    r.reglages = { { ids::MIX, 100.0f }, { ids::SORTIE, 0.0f }, { ids::DELTA, 0.0f } };
    // Every band gets its settings, inactive ones included. Band numbers passed to parBande are
    // 1-based (n = k + 1). Solo and bypass are forced to 0 so that no band stays soloed or
    // bypassed.
    for (int k = 0; k < 4; ++k)
    {
        auto const& b = analyse.bandes[k];
        const int n = k + 1;
        r.reglages.push_back ({ ids::parBande (ids::SEUIL, n), (float) b.seuil });
        r.reglages.push_back ({ ids::parBande (ids::RATIO, n), (float) b.ratio });
        r.reglages.push_back ({ ids::parBande (ids::ATTAQUE, n), (float) b.attaque });
        r.reglages.push_back ({ ids::parBande (ids::RELACHE, n), (float) b.relache });
        r.reglages.push_back ({ ids::parBande (ids::GAIN, n), (float) b.gain });
        r.reglages.push_back ({ ids::parBande (ids::SOLO, n), 0.0f });
        r.reglages.push_back ({ ids::parBande (ids::BYPASS, n), 0.0f });
    }

    // These sentinels let the first active band set both ends of each range.
    double ratioMin = 1e9, ratioMax = -1e9, cretesMin = 1e9, cretesMax = -1e9;
    juce::StringArray dynamiques, absentes;
    for (int k = 0; k < 4; ++k)
    {
        auto const& b = analyse.bandes[k];
        const auto nom = utf8 (ids::NOMS_FR[k]);
        // Inactive bands are only listed by name, so they never widen the ratio or peak ranges.
        if (! b.active)
        {
            absentes.add (nom);
            continue;
        }
        ratioMin = std::min (ratioMin, b.ratio);
        ratioMax = std::max (ratioMax, b.ratio);
        const double cretes = auDixieme (b.cretes);
        cretesMin = std::min (cretesMin, cretes);
        cretesMax = std::max (cretesMax, cretes);
        if (b.deborde)
            dynamiques.add (nom);
    }

    // The plural "s" uses the same 0.05 cut as plage, so "ratios" appears exactly when two figures
    // are shown.
    auto resume = utf8 ("Cr\xc3\xaates tenues de ") + plage (cretesMin, cretesMax) + " dB par bande (ratio"
                + (std::abs (ratioMax - ratioMin) >= 0.05 ? "s" : "") + " " + plage (ratioMin, ratioMax)
                + utf8 (":1), make-up compens\xc3\xa9 : l'\xc3\xa9quilibre ne bouge pas");

    // This separator is placed before each extra clause the summary gains.
    const auto point = utf8 (" \xc2\xb7 ");
    // A single overflowing band gets a verb chosen by its name: "grave" and "aigu" have their own
    // verbs, and the other bands share a third.
    if (dynamiques.size() == 1)
    {
        const auto& nom = dynamiques[0];
        const auto verbe = nom == "grave" ? juce::String (" gonfle")
                         : nom == "aigu"  ? juce::String (" pique")
                                          : utf8 (" d\xc3\xa9" "borde");
        resume += point + article (nom) + verbe + " par moments : tenu un peu plus";
    }
    else if (dynamiques.size() > 1)
    {
        resume += point + article (dynamiques[0]);
        // The last name is joined with " et " and earlier ones with ", ". Three names give "le A,
        // le B et l'aigu".
        for (int i = 1; i < dynamiques.size(); ++i)
            resume += (i == dynamiques.size() - 1 ? " et " : ", ") + article (dynamiques[i]);
        resume += utf8 (" d\xc3\xa9" "bordent par moments : tenus un peu plus");
    }

    // One empty band is named; two or more are summed up without names.
    if (absentes.size() == 1)
        resume += point + "rien dans " + article (absentes[0]) + utf8 (" : laiss\xc3\xa9 tel quel");
    else if (absentes.size() > 1)
        resume += point + "rien dans certaines bandes" + utf8 (" : laiss\xc3\xa9 tel quel");

    r.resume = resume;
    return r;
}
} // namespace multibande

namespace velquor::autoreglage
{
// Always returns three values. An index past the vector's end or a null pointer yields NaN for
// that slot.
std::array<double, 3> lireCoupes (std::vector<std::atomic<float>*> const& coupes)
{
    std::array<double, 3> brutes;
    for (size_t i = 0; i < 3; ++i)
        brutes[i] = i < coupes.size() && coupes[i] != nullptr ? (double) coupes[i]->load()
                                                               : std::numeric_limits<double>::quiet_NaN();
    return brutes;
}

std::function<Resultat (juce::AudioBuffer<float> const&, double)>
    analyseProcesseur (std::vector<std::atomic<float>*> const& coupes)
{
    // The lambda captures the vector by reference, so the vector must outlive it. The pointers are
    // read again at each call, which picks up the latest crossover values.
    return [&coupes] (juce::AudioBuffer<float> const& enregistrement, double fs)
    {
        const auto brutes = lireCoupes (coupes);
        // brutes lives until analyserAuto returns, so its data() pointer stays valid for the whole
        // analysis.
        return multibande::resultatDe (multibande::analyserAuto (enregistrement, fs, brutes.data()));
    };
}
} // namespace velquor::autoreglage
