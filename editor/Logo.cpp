#include "editor/Logo.h"

#include "editor/Palette.h"

#include <RessourcesMoxite.h>

namespace multibande
{
namespace
{
/** The six stored paths, in drawing order: bars, caps over bars 2, 4, 7 and 9, wordmark.
    The resource holds one SVG path per line; lines starting with '#' are comments. */
class Traces
{
public:
    Traces()
    {
        juce::StringArray lignes;
        lignes.addLines (juce::String::fromUTF8 (ressources::logo_txt, ressources::logo_txtSize));
        lignes.removeEmptyStrings();

        juce::Path* const cibles[] { &barres, &chapeau2, &chapeau4, &chapeau7, &chapeau9, &mot };
        int n = 0;
        for (const auto& ligne : lignes)
            if (! ligne.trimStart().startsWithChar ('#') && n < 6)
                *cibles[n++] = juce::Drawable::parseSVGPath (ligne.trim());
    }

    juce::Path barres, chapeau2, chapeau4, chapeau7, chapeau9, mot;
};

const Traces& lesTraces()
{
    static const Traces traces;
    return traces;
}
} // namespace

void dessinerLogo (juce::Graphics& g, juce::Point<float> position, float taille,
                   juce::Colour couleur, float, bool variante)
{
    const auto& traces = lesTraces();

    // Path point (4.5, 50) lands on the position.
    const float k = 1.5f * taille / 80.0f;
    const auto versLogo = juce::AffineTransform::translation (-4.5f, -50.0f)
                              .scaled (k)
                              .translated (position.x, position.y);

    auto barres = traces.barres;
    barres.applyTransform (versLogo);
    const auto b = barres.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (variante ? 0xffc29b52 : 0xfff8edd3), b.getX(), b.getBottom(),
                                             juce::Colour (variante ? 0xff6f5426 : 0xffb38f50), b.getRight(),
                                             b.getY() - 0.3f * b.getHeight(), false));
    g.setOpacity (1.0f);
    g.fillPath (barres);

    // The caps keep the dark table's band colours whatever the palette.
    const juce::Path* const chapeaux[] { &traces.chapeau2, &traces.chapeau4, &traces.chapeau7, &traces.chapeau9 };
    for (int i = 0; i < 4; ++i)
    {
        auto chapeau = *chapeaux[i];
        chapeau.applyTransform (versLogo);
        g.setColour (identite::bandes[i].withAlpha ((juce::uint8) 0x9e));
        g.fillPath (chapeau);
    }

    // The wordmark has its own units, 1/750 of the size, anchored at (50, 0) on its baseline.
    auto mot = traces.mot;
    mot.applyTransform (juce::AffineTransform::translation (-50.0f, 0.0f)
                            .scaled (taille / 750.0f)
                            .translated (position.x + 91.0f * k + 0.35f * taille, position.y + 0.5f * taille));
    g.setColour (couleur);
    g.fillPath (mot);
}
} // namespace multibande
