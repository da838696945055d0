/*
 * Draws two of the editor's widgets. The band chip shows a band's name, its frequency range, its
 * current gain reduction (or BYPASS), a SOLO badge and a reduction bar. The meter shows the chosen
 * band's level against its threshold, and that band's reduction. Both read the processor's
 * settings and the editor's Affichage, which only the timer writes. Each `avancer`, called by the
 * editor's tick, compares what is shown now with what was shown at the last tick, repaints only
 * the changed areas and returns them so the editor can note them; `paint` then draws under that
 * clip.
 */
#include "editor/PuceBande.h"

#include "editor/OutilsWidgets.h"
#include "processor/PluginProcessor.h"

namespace
{
/** U+2212, the minus of the scales and of the reduction. */
const char* const MOINS = "\xe2\x88\x92";

juce::String moins (const char* chiffres)
{
    // Builds a scale label such as moins ("20"): the minus sign, then the digits. fromUTF8 is
    // needed because the constant holds multi-byte UTF-8.
    return juce::String::fromUTF8 (MOINS) + chiffres;
}

/** A chip's reduction figure, and the track of its reduction bar. */
juce::Rectangle<float> boiteReduction (float w) { return { w - 84.5f, 5.5f, 76.0f, 18.0f }; }
// Each side is inset by 10.5, so the full track is w - 21 wide, the span `paint` scales the filled
// part against; a 200-wide chip gives 179.
juce::Rectangle<float> piste (float w, float h) { return { 10.5f, h - 6.5f, w - 21.0f, 2.5f }; }

/** The meter's LEVEL scale ends here (dB): a level at or below it shows no bar and "—". */
constexpr float BAS_ECHELLE = -60.0f;
} // namespace

// Keeps references to the processor and the Affichage, so both must outlive the chip. `b` indexes
// four-entry arrays, so it must be 0 to 3.
MultibandeEditor::PuceBande::PuceBande (MultibandeProcessor& p, const Affichage& a, int b)
    : processeur (p), affichage (a), bande (b)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (juce::CharPointer_UTF8 ("Clique pour r\xc3\xa9gler cette bande. Le chiffre : sa r\xc3\xa9" "duction en ce moment."));
}

MultibandeEditor::PuceBande::~PuceBande() = default;

void MultibandeEditor::PuceBande::mouseEnter (const juce::MouseEvent&) { survoler (*this, survol, true); }

void MultibandeEditor::PuceBande::mouseExit (const juce::MouseEvent&) { survoler (*this, survol, false); }

void MultibandeEditor::PuceBande::mouseUp (const juce::MouseEvent& e)
{
    // auClic runs only when it is set and relacheDedans accepts the release.
    if (relacheDedans (*this, e) && auClic)
        auClic();
}

juce::String MultibandeEditor::PuceBande::texteGamme() const
{
    const auto r = processeur.reglagesActuels();
    // The crossovers are taken as bornerCoupes returns them for the current sample rate, so the
    // range text agrees with `avancer`'s comparison.
    const auto c = multibande::bornerCoupes (r.coupes, processeur.getSampleRate());
    // The lowest band always starts at 20 Hz and the highest always ends at 20 kHz; band 1, for
    // example, runs from c[0] to c[1].
    const double bas = bande == 0 ? 20.0 : c[(size_t) bande - 1];
    const double haut = bande == 3 ? 20000.0 : c[(size_t) bande];
    return hertz (bas) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + hertz (haut);
}

std::array<juce::Rectangle<int>, 2> MultibandeEditor::PuceBande::avancer (const multibande::Reglages& r,
                                                                         const std::array<double, 3>& coupes)
{
    // Compared without formatting: the timer's tick allocates nothing.
    const auto& reglages = r.bandes[bande];
    const float gr = affichage.reduction[bande];

    std::array<juce::Rectangle<int>, 2> zones;
    // A change of bypass, solo or crossovers repaints the whole chip, because the figure's text,
    // the badge and the range text depend on them. Otherwise only a changed reduction repaints the
    // two small areas.
    if (reglages.bypass != bypassVu || reglages.solo != soloVu || coupes != coupesVues)
    {
        zones[0] = getLocalBounds();
    }
    else if (! (gr == reductionVue))
    {
        // The figure's box and the bar's track, each run on to the chip's right edge: what is
        // rasterised under a clip lands a unit off in the clip's last column when it reaches past it.
        const float w = (float) getWidth(), h = (float) getHeight();
        zones[0] = boiteReduction (w).getSmallestIntegerContainer().withRight (getWidth());
        // The track is grown by one unit before being rounded out to whole pixels, so the repaint
        // also covers the edge of the rounded bar.
        zones[1] = piste (w, h).expanded (1.0f).getSmallestIntegerContainer().withRight (getWidth());
    }
    // The seen values are updated on every call, even when nothing repaints, so the next tick
    // compares against this one.
    bypassVu = reglages.bypass;
    soloVu = reglages.solo;
    coupesVues = coupes;
    reductionVue = gr;

    for (const auto& zone : zones)
        if (! zone.isEmpty())
            repaint (zone);
    // An unused entry stays an empty rectangle; the loop above skips it, and the caller receives
    // it as is.
    return zones;
}

void MultibandeEditor::PuceBande::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const auto col = pal.bandes[bande];
    const auto reglages = processeur.reglagesActuels().bandes[bande];
    const float gr = affichage.reduction[bande];

    const auto r = cadreArrondi (*this);
    constexpr float coin = 8.0f;
    // The selected chip gets a diagonal gradient of its band colour (alpha 0x42 to 0x14) and a 1.3
    // outline. An unselected chip uses the surface colour, and hovering changes its fill and tints
    // its outline.
    if (choisie)
    {
        g.setGradientFill (juce::ColourGradient (col.withAlpha ((juce::uint8) 0x42), 0.5f, 0.5f,
                                                 col.withAlpha ((juce::uint8) 0x14), w - 0.5f, h - 0.5f, false));
        g.fillRoundedRectangle (r, coin);
        g.setColour (col);
        g.drawRoundedRectangle (r, coin, 1.3f);
    }
    else
    {
        g.setColour (survol ? pal.contour.withAlpha ((juce::uint8) 0xcc) : pal.surface);
        g.fillRoundedRectangle (r, coin);
        g.setColour (survol ? col.withAlpha ((juce::uint8) 0xb2) : pal.contour);
        g.drawRoundedRectangle (r, coin, 1.0f);
    }

    // A tick repaints only the figure and the bar: the rest is left alone outside the clip.
    g.setColour (col);
    g.fillEllipse (11.0f, 11.0f, 9.0f, 9.0f);

    const juce::Rectangle<float> nom (26.5f, 7.5f, 100.0f, 16.0f), gamme (12.5f, 24.5f, 120.0f, 14.0f);
    // The name, the range and the badge are drawn only where atteint allows, so a tick that
    // repaints only the figure and the bar also skips texteGamme's formatting.
    if (atteint (g, nom))
    {
        g.setColour (choisie ? pal.texte : pal.texteSecondaire);
        g.setFont (policeLegende (11.0f));
        g.drawText (multibande::ids::NOMS_COURTS[bande], nom, juce::Justification::centredLeft, true);
    }

    if (atteint (g, gamme))
    {
        g.setColour (pal.texteDiscret);
        g.setFont (police (10.5f, false));
        g.drawText (texteGamme(), gamme, juce::Justification::centredLeft, true);
    }

    g.setFont (chasse (13.0f, true));
    // The figure is dimmed when the band is bypassed or when its reduction is 0.05 dB or less;
    // 0.04 dB, for example, shows in the dim colour.
    g.setColour (reglages.bypass || gr <= 0.05f ? pal.texteDiscret : col);
    g.drawText (reglages.bypass ? juce::String ("BYPASS") : reductionTexte (gr),
                boiteReduction (w), juce::Justification::centredRight, true);

    if (const juce::Rectangle<float> badge (w - 46.5f, 24.5f, 38.0f, 13.0f); reglages.solo && atteint (g, badge))
    {
        g.setColour (col.withAlpha ((juce::uint8) 0xe6));
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (pal.texteBadge);
        g.setFont (policeLegende (8.5f));
        g.drawText ("SOLO", badge, juce::Justification::centred, true);
    }

    const auto barre = piste (w, h);
    g.setColour (pal.contour.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (barre, 1.2f);
    if (gr > 0.05f && ! reglages.bypass)
    {
        g.setColour (col);
        // The fill scales linearly up to 12 dB and is then capped at the full track. In a 200-wide
        // chip, 3 dB fills 179 × 0.25 ≈ 44.75, and 12 dB or more fills all 179.
        g.fillRoundedRectangle (barre.withWidth (juce::jmax (0.0f, (w - 21.0f) * juce::jmin (1.0f, gr / 12.0f))), 1.2f);
    }
}

// Keeps references to the processor and the Affichage, so both must outlive the meter.
MultibandeEditor::Vumetre::Vumetre (MultibandeProcessor& p, const Affichage& a)
    : processeur (p), affichage (a)
{
    setTooltip (juce::CharPointer_UTF8 ("LEVEL : la cr\xc3\xaate de la bande choisie, et la ligne de son Threshold "
                                        "(ce qui la d\xc3\xa9passe est compress\xc3\xa9). "
                                        "GR : la r\xc3\xa9" "duction de gain de la bande, en ce moment."));
}

MultibandeEditor::Vumetre::~Vumetre() = default;

juce::Rectangle<int> MultibandeEditor::Vumetre::avancer (const multibande::Reglages& r)
{
    const auto& reglages = r.bandes[bande];
    // The level is floored at BAS_ECHELLE before the comparison, so a move from −90 to −100 dB,
    // which the meter cannot show, causes no repaint.
    const float niveau = std::max (affichage.niveau[bande], BAS_ECHELLE), reduction = affichage.reduction[bande];
    const bool change = bande != bandeVue || ! (niveau == niveauVu) || ! (reduction == reductionVue)
                        || ! (reglages.seuil == seuilVu) || reglages.bypass != bypassVu;
    bandeVue = bande;
    niveauVu = niveau;
    reductionVue = reduction;
    seuilVu = reglages.seuil;
    bypassVu = reglages.bypass;
    if (! change)
        return {};
    // Left of x = 16 there is only static scale text, so the tick leaves it out. The threshold
    // marker, which starts at x = 23, stays inside the repainted area.
    const auto zone = getLocalBounds().withTrimmedLeft (16);
    repaint (zone);
    return zone;
}

void MultibandeEditor::Vumetre::paint (juce::Graphics& g)
{
    const auto& pal = *paletteActuelle;
    // L is the height of the columns, with 20 above them for the headings and 20 below for the
    // figures. y maps a fraction f in [0, 1]: f = 1 gives 20 (the top), and f = 0 gives 20 + L.
    const float L = (float) getHeight() - 40.0f;
    const auto col = pal.bandes[bande];
    const auto reglages = processeur.reglagesActuels().bandes[bande];
    const auto y = [L] (float f) { return 20.0f + L - L * f; };

    g.setColour (pal.texte);
    g.setFont (policeLegende (10.0f));
    g.drawText ("LEVEL", juce::Rectangle<float> (14.0f, 0.0f, 52.0f, 15.0f), juce::Justification::centred, true);
    g.drawText ("GR", juce::Rectangle<float> (63.0f, 0.0f, 28.0f, 15.0f), juce::Justification::centred, true);

    g.setColour (pal.texteFaible);
    g.setFont (police (9.0f, false));
    const juce::String niveaux[] = { "0", moins ("20"), moins ("40"), moins ("60") };
    for (int k = 0; k < 4; ++k)
        g.drawText (niveaux[k], juce::Rectangle<float> (0.0f, 14.0f + L * (float) k / 3.0f, 28.0f, 12.0f),
                    juce::Justification::centredRight, true);
    const juce::String reductions[] = { "0", moins ("12"), moins ("24") };
    for (int k = 0; k < 3; ++k)
        g.drawText (reductions[k], juce::Rectangle<float> (86.0f, 14.0f + L * (float) k / 2.0f, 24.0f, 12.0f),
                    juce::Justification::centredLeft, true);

    const juce::Rectangle<float> colonneNiveau (32.0f, 20.0f, 16.0f, L);
    const float n = affichage.niveau[bande];
    g.setColour (pal.surface);
    g.fillRoundedRectangle (colonneNiveau, 3.0f);
    if (n > BAS_ECHELLE)
    {
        // −60 to 0 dB maps linearly to 0 to 1; −15 dB gives 0.75, so the bar's top sits at 20 +
        // 0.25·L.
        const float yn = y (juce::jlimit (0.0f, 1.0f, (n + 60.0f) / 60.0f));
        g.setGradientFill (juce::ColourGradient (col, 0.0f, 20.0f, col.withAlpha ((juce::uint8) 0x73), 0.0f, 20.0f + L, false));
        g.fillRoundedRectangle (32.0f, yn, 16.0f, 20.0f + L - yn, 3.0f);
    }
    g.setColour (pal.contour);
    g.drawRoundedRectangle (colonneNiveau, 3.0f, 1.0f);

    // The threshold uses the same mapping. A threshold above 0 dB is pinned to the top, and one
    // below −60 dB to the bottom.
    const float ys = y (juce::jlimit (0.0f, 1.0f, (reglages.seuil + 60.0f) / 60.0f));
    g.setColour (pal.texte);
    g.drawLine (28.0f, ys, 52.0f, ys, 2.0f);
    juce::Path triangle;
    triangle.addTriangle (23.0f, ys - 4.0f, 23.0f, ys + 4.0f, 29.0f, ys);
    g.fillPath (triangle);

    const juce::Rectangle<float> colonneReduction (72.0f, 20.0f, 10.0f, L);
    // A bypassed band shows no reduction, whatever the meter holds.
    const float gr = reglages.bypass ? 0.0f : affichage.reduction[bande];
    const bool barre = gr > 0.05f;
    g.setColour (pal.surface);
    g.fillRoundedRectangle (colonneReduction, 3.0f);
    if (barre)
    {
        g.setColour (pal.accent);
        // The reduction bar grows down from the top and is full at 24 dB; 6 dB fills a quarter of
        // L.
        g.fillRoundedRectangle (72.0f, 20.0f, 10.0f, L * juce::jmin (1.0f, gr / 24.0f), 3.0f);
    }
    g.setColour (pal.contour);
    g.drawRoundedRectangle (colonneReduction, 3.0f, 1.0f);

    g.setFont (chasse (10.5f, true));
    g.setColour (n > BAS_ECHELLE ? col : pal.texteDiscret);
    g.drawText (n > BAS_ECHELLE ? virgule (n, 1) : juce::String::fromUTF8 ("\xe2\x80\x94"),
                juce::Rectangle<float> (16.0f, L + 23.0f, 48.0f, 13.0f), juce::Justification::centred, true);
    g.setColour (barre ? pal.accent : pal.texteDiscret);
    // The figure is the minus sign followed by the reduction, or "0" when the reduction is 0.05 dB
    // or less or the band is bypassed.
    g.drawText (barre ? juce::String::fromUTF8 (MOINS) + virgule (gr, 1) : juce::String ("0"),
                juce::Rectangle<float> (57.0f, L + 23.0f, 40.0f, 13.0f), juce::Justification::centred, true);
}
