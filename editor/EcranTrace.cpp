// The display's painting, layer by layer: the cached decor (panel, band zones, scales,
// legend), the spectrum coloured band by band, the live gain curve with its response
// cache, the solo dimming, the crossover handles, the band headers, the delta banner
// and the idle hint.

#include "editor/Ecran.h"

#include "editor/OutilsWidgets.h"
#include "editor/Palette.h"
#include "engine/ReponseBande.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::String MOINS = juce::String::fromUTF8 ("\xe2\x88\x92");

float borne01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

/** y (px) of a gain in dB: +6 dB at the top of the plot, 0 dB at a quarter, −18 dB at the bottom. */
float ordonneeGain (juce::Rectangle<float> p, float gain)
{
    return p.getY() + p.getHeight() * borne01 ((6.0f - gain) / 24.0f);
}

/** y (px) of a spectrum level in dB: −6 dB at the top, −96 dB at the bottom. */
float ordonneeSpectre (juce::Rectangle<float> p, float niveau)
{
    return p.getBottom() - p.getHeight() * borne01 ((niveau + 96.0f) / 90.0f);
}

float largeurGlyphes (const juce::Font& police, const juce::String& texte)
{
    juce::GlyphArrangement glyphes;
    glyphes.addLineOfText (police, texte, 0.0f, 0.0f);
    return glyphes.getBoundingBox (0, -1, true).getWidth();
}

/** A swatch and its text at the left of the row, which then gives up the space they took. */
void entreeLegende (juce::Graphics& g, juce::Rectangle<float>& rangee, juce::Colour couleur,
                    const juce::String& texte, bool trait)
{
    const auto& pal = *paletteActuelle;
    g.setColour (couleur);
    const float cy = rangee.getY() + rangee.getHeight() / 2.0f;
    if (trait)
        g.fillRoundedRectangle (rangee.getX(), cy - 1.5f, 12.0f, 3.0f, 1.5f);
    else
        g.fillRoundedRectangle (rangee.getX() + 2.0f, cy - 4.0f, 8.0f, 8.0f, 2.0f);

    const auto fonte = police (11.5f, false);
    g.setColour (pal.texteSecondaire);
    g.setFont (fonte);
    g.drawText (texte, juce::Rectangle<float> (rangee.getX() + 17.0f, rangee.getY(),
                                               std::max (0.0f, rangee.getWidth() - 17.0f), rangee.getHeight()),
                juce::Justification::centredLeft, true);
    rangee.removeFromLeft (std::min (rangee.getWidth(), largeurGlyphes (fonte, texte) + 35.0f));
}

/** A centred text in a rounded box of its own width plus a margin (the delta banner, the idle hint). */
void encart (juce::Graphics& g, juce::Rectangle<float> boite, float coin, juce::Colour fond, juce::Colour bord,
             juce::Colour encre, const juce::Font& fonte, const juce::String& texte)
{
    g.setColour (fond);
    g.fillRoundedRectangle (boite, coin);
    g.setColour (bord);
    g.drawRoundedRectangle (boite.getX() + 0.5f, boite.getY() + 0.5f, std::max (0.0f, boite.getWidth() - 1.0f),
                            boite.getHeight() - 1.0f, coin, 1.0f);
    g.setColour (encre);
    g.setFont (fonte);
    g.drawText (texte, boite, juce::Justification::centred, true);
}
} // namespace

void MultibandeEditor::Ecran::paint (juce::Graphics& g)
{
    const auto r = processeur.reglagesActuels();
    const double fs = ecran::frequence (processeur);
    const auto coupes = multibande::bornerCoupes (r.coupes, fs);
    majReponses (r, fs, coupes);

    const int choisie = lireBande != nullptr ? lireBande() : 0;
    const auto e = ecran::bords (zoneTrace, coupes);

    // What changes only with the crossovers, the selected band or the split mode is one
    // cached layer; it holds what lies beneath the display, which is opaque.
    decor.dessiner (g, getWidth(), getHeight(),
                    { (double) choisie, (double) r.phase, coupes[0], coupes[1], coupes[2],
                      (double) (paletteActuelle == &CLAIR) },
                    [&] (juce::Graphics& gc)
                    {
                        {
                            juce::Graphics::ScopedSaveState etat (gc);
                            gc.setOrigin (-getPosition());
                            peindreDessous (gc);
                        }
                        dessinerDecor (gc, r, e, choisie);
                    });

    bool solo = false;
    for (const auto& bande : r.bandes)
        solo = solo || bande.solo;

    const bool signal = dessinerSpectre (g, e);
    dessinerCourbe (g, r, e, solo);

    // Bands left out of a solo are dimmed.
    if (solo)
    {
        g.setColour (paletteActuelle->ecranBas.withAlpha ((juce::uint8) 0x9e));
        for (int b = 0; b < 4; ++b)
            if (! r.bandes[b].solo)
                g.fillRect (ecran::bande (zoneTrace, e, b));
    }

    dessinerPoignees (g, coupes);
    dessinerEntetes (g, r, e, choisie);
    dessinerEncarts (g, r, signal);
}

void MultibandeEditor::Ecran::majReponses (const multibande::Reglages& r, double fs, const std::array<double, 3>& coupes)
{
    // Recomputed only when the width, the mode, the rate or a crossover moved.
    const auto p = zoneTrace;
    const auto n = (int) niveauxSpectre.size();
    if (cleColonnes == n && clePhase == r.phase && cleFrequence == fs && cleCoupes[0] == coupes[0]
        && cleCoupes[1] == coupes[1] && cleCoupes[2] == coupes[2])
        return;

    for (auto& reponse : reponses)
        reponse.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float t = (((float) i + p.getX() + 0.5f) - p.getX()) / p.getWidth();
        const double f = ecran::frequenceA (t);
        for (int b = 0; b < 4; ++b)
            reponses[b][(size_t) i] = multibande::reponseBande (b, f, coupes.data(), fs, r.phase);
    }
    cleColonnes = n;
    clePhase = r.phase;
    cleFrequence = fs;
    for (int k = 0; k < 3; ++k)
        cleCoupes[k] = coupes[(size_t) k];
}

void MultibandeEditor::Ecran::dessinerDecor (juce::Graphics& g, const multibande::Reglages& r,
                                             const std::array<float, 5>& e, int choisie) const
{
    const auto& pal = *paletteActuelle;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto p = zoneTrace;

    // Panel and border.
    g.setGradientFill (juce::ColourGradient (pal.ecranHaut, 0.0f, 0.0f, pal.ecranBas, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (pal.bordure);
    g.drawRoundedRectangle (cadreArrondi (*this), 10.0f, 1.0f);

    for (int b = 0; b < 4; ++b)
    {
        g.setColour (pal.bandes[b].withAlpha ((juce::uint8) (b == choisie ? 0x13 : 0x05)));
        g.fillRect (ecran::bande (p, e, b));
    }

    // Frequency grid and scales.
    g.setFont (police (10.0f, false));
    for (const int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = ecran::abscisse (p, f);
        g.setColour (pal.grille);
        if (p.getHeight() > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) ecran::nint (x), p.getY(), 1.0f, p.getHeight()));
        g.setColour (pal.texteFaible);
        g.drawText (f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f),
                    juce::Rectangle<float> (x - 20.0f, p.getBottom() + 4.0f, 40.0f, 13.0f), juce::Justification::centred, true);
    }

    g.setColour (pal.texteEchelle);
    const std::pair<const char*, float> echelle[] = { { "20", 0.844444454f }, { "40", 0.622222245f }, { "60", 0.4f }, { "80", 0.177777782f } };
    for (const auto& [texte, k] : echelle)
    {
        const float y = p.getBottom() - k * p.getHeight();
        g.drawText (MOINS + texte, juce::Rectangle<float> (p.getX() - 42.0f, y - 7.0f, 34.0f, 13.0f),
                    juce::Justification::centredRight, true);
    }

    const std::pair<const char*, float> gains[] = { { "+6", 6.0f }, { "0 dB", 0.0f }, { "6", -6.0f }, { "12", -12.0f } };
    for (const auto& [texte, gain] : gains)
    {
        const float y = ordonneeGain (p, gain);
        const bool zero = gain == 0.0f;
        g.setColour (zero ? pal.grilleZero : pal.grille);
        if (p.getWidth() > 0.0f)
            g.fillRect (juce::Rectangle<float> (p.getX(), (float) ecran::nint (y), p.getWidth(), 1.0f));
        g.setColour (zero ? pal.echelleGainZero : pal.echelleGain);
        g.drawText (gain < 0.0f ? MOINS + texte : juce::String (texte),
                    juce::Rectangle<float> (p.getRight() + 5.0f, y - 7.0f, 40.0f, 13.0f),
                    juce::Justification::centredLeft, true);
    }

    // Legend and split mode, above the plot (nothing else is drawn there).
    const juce::Rectangle<float> rangee (16.0f, 10.0f, w - 32.0f, 16.0f);
    auto reste = rangee;
    entreeLegende (g, reste, pal.spectre, juce::String::fromUTF8 ("le son qui sort"), false);
    entreeLegende (g, reste, pal.courbeGain,
                   juce::String::fromUTF8 ("le gain de chaque bande, en direct (il s'enfonce de la réduction)"), true);
    g.setColour (pal.texteDiscret);
    g.setFont (police (11.0f, false));
    g.drawText (juce::String::fromUTF8 (r.phase == 1 ? "séparation Linear Phase" : "séparation Zero Latency"),
                rangee, juce::Justification::centredRight, true);
}

/** A curve given by one y per plot column, filled down (or up) to the line y = `base`
    and outlined, each band's part in its own colours, clipped to the band's strip.
    Each band gets the shapes of its own columns and three beyond each side: inside the
    strip they fill and stroke exactly as the shapes of the whole curve, at a quarter of
    the cost of building the whole ones four times. */
void MultibandeEditor::Ecran::dessinerParBande (juce::Graphics& g, const std::array<float, 5>& e,
                                                const std::vector<float>& ys, float base,
                                                const juce::PathStrokeType& trait,
                                                const std::function<void (juce::Graphics&, int)>& teinteRemplissage,
                                                const std::function<juce::Colour (int)>& teinteLigne) const
{
    const auto p = zoneTrace;
    const int n = (int) ys.size();
    const float echelle = g.getInternalContext().getPhysicalPixelScaleFactor();
    for (int b = 0; b < 4; ++b)
    {
        const auto bande = ecran::bandeEntiere (p, e, b);
        const int debut = std::max (0, (int) std::floor ((float) bande.getX() - p.getX()) - 3);
        const int fin = std::min (n - 1, (int) std::ceil ((float) bande.getRight() - p.getX()) + 3);
        if (bande.isEmpty() || debut > fin)
            continue;

        juce::Path remplissage, ligne, contour;
        remplissage.startNewSubPath (p.getX() + (float) debut, base);
        for (int i = debut; i <= fin; ++i)
        {
            const juce::Point<float> point (p.getX() + (float) i, ys[(size_t) i]);
            remplissage.lineTo (point);
            if (i == debut)
                ligne.startNewSubPath (point);
            else
                ligne.lineTo (point);
        }
        remplissage.lineTo (fin == n - 1 ? p.getRight() : p.getX() + (float) fin, base);
        remplissage.closeSubPath();
        trait.createStrokedPath (contour, ligne, {}, echelle);

        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (bande);
        teinteRemplissage (g, b);
        g.fillPath (remplissage);
        g.setColour (teinteLigne (b));
        g.fillPath (contour);
    }
}

bool MultibandeEditor::Ecran::dessinerSpectre (juce::Graphics& g, const std::array<float, 5>& e) const
{
    // One point per column, coloured band by band.
    if (niveauxSpectre.empty())
        return false;

    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    bool signal = false;
    auto& ys = ysSpectre;
    ys.resize (niveauxSpectre.size());
    for (size_t i = 0; i < niveauxSpectre.size(); ++i)
    {
        ys[i] = ordonneeSpectre (p, niveauxSpectre[i]);
        signal = signal || niveauxSpectre[i] > -90.0f;
    }

    dessinerParBande (g, e, ys, p.getBottom(),
                      juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      [&] (juce::Graphics& gb, int b)
                      {
                          gb.setGradientFill (juce::ColourGradient (pal.bandes[b].withAlpha ((juce::uint8) 0x4c), 0.0f, p.getY() + 0.3f * p.getHeight(),
                                                                    pal.bandes[b].withAlpha ((juce::uint8) 0x08), 0.0f, p.getBottom(), false));
                      },
                      [&] (int b) { return pal.bandes[b].withAlpha ((juce::uint8) 0x8c).interpolatedWith (pal.spectre, 0.35f); });
    return signal;
}

void MultibandeEditor::Ecran::dessinerCourbe (juce::Graphics& g, const multibande::Reglages& r,
                                              const std::array<float, 5>& e, bool solo) const
{
    // Live gain curve: the four band responses weighted by what each band applies now.
    if (reponses[0].empty())
        return;

    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    const double mouille = juce::jlimit (0.0, 1.0, (double) r.mix / 100.0);
    double poids[4];
    for (int b = 0; b < 4; ++b)
    {
        const auto& reglage = r.bandes[b];
        const double m = reglage.bypass ? 0.0 : std::pow (10.0, (double) (reglage.gain - affichage.reduction[b]) / 20.0) - 1.0;
        const double s = (! solo || reglage.solo) ? 1.0 : 0.0;
        poids[b] = s * (1.0 + mouille * m);
    }

    auto& ys = ysCourbe;
    ys.resize (reponses[0].size());
    for (size_t i = 0; i < ys.size(); ++i)
    {
        const auto total = poids[0] * reponses[0][i] + poids[1] * reponses[1][i] + poids[2] * reponses[2][i] + poids[3] * reponses[3][i];
        const double gain = 20.0 * std::log10 (std::max (1.0e-6, std::abs (total)));
        ys[i] = ordonneeGain (p, (float) gain);
    }

    dessinerParBande (g, e, ys, p.getY() + 0.25f * p.getHeight(),
                      juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      [&] (juce::Graphics& gb, int b) { gb.setColour (pal.bandes[b].withAlpha ((juce::uint8) 0x57)); },
                      [&] (int b) { return pal.bandes[b].interpolatedWith (pal.contraste, 0.55f); });
}

void MultibandeEditor::Ecran::dessinerPoignees (juce::Graphics& g, const std::array<double, 3>& coupes) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    const ecran::Poignees poignees (p, coupes);
    const float tirets[] = { 4.0f, 3.0f };
    for (int k = 0; k < 3; ++k)
    {
        const bool actif = k == coupureSurvolee || k == coupureSaisie;
        const float x = poignees.x[k], yc = poignees.centre[k];

        // Clipped to the handle: each dash and rounded box is rasterised over the clip's
        // height, so a tight clip saves work and changes no pixel.
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (juce::Rectangle<float> (x - 34.0f, p.getY() - 2.0f, 68.0f, yc + 12.0f - (p.getY() - 2.0f))
                                .getSmallestIntegerContainer());
        g.setColour (pal.accent.withAlpha ((juce::uint8) (actif ? 0xf2 : 0x8c)));
        g.drawDashedLine ({ x, p.getY(), x, yc - 10.5f }, tirets, 2, actif ? 1.6f : 1.1f);

        g.setColour (actif ? identite::champagneNuit : pal.ecranHaut.withAlpha ((juce::uint8) 0xf0));
        g.fillRoundedRectangle (poignees.pilule (k), 9.5f);
        g.setColour (actif ? pal.accent : pal.accent.withAlpha ((juce::uint8) 178));
        g.drawRoundedRectangle (x - 31.5f, yc - 9.0f, 63.0f, 18.0f, 9.5f, 1.0f);
        g.setColour (actif ? identite::champagneClair : pal.accent);
        g.setFont (chasse (10.5f, true));
        g.drawText (hertz (coupes[(size_t) k]), poignees.pilule (k), juce::Justification::centred, true);
    }
}

void MultibandeEditor::Ecran::dessinerEncarts (juce::Graphics& g, const multibande::Reglages& r, bool signal) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    if (r.delta)
    {
        const juce::String texte ("DELTA : tu n'entends que ce que la compression retire");
        const auto fonte = police (12.0f, true);
        const float bw = largeurGlyphes (fonte, texte) + 28.0f;
        encart (g, { p.getX() + p.getWidth() / 2.0f - bw / 2.0f, p.getY() + p.getHeight() / 2.0f - 12.0f, bw, 24.0f }, 12.0f,
                identite::champagneNuit.withAlpha ((juce::uint8) 0xf0), pal.accent, pal.texteBandeau, fonte, texte);
    }

    if (! signal)
    {
        const auto texte = juce::String::fromUTF8 ("Joue ton mix : chaque bande s'allume dans sa couleur.");
        const auto fonte = police (13.0f, false);
        const float bw = fonte.getStringWidthFloat (texte) + 36.0f;
        encart (g, { p.getX() + p.getWidth() / 2.0f - bw / 2.0f, p.getY() + 0.62f * p.getHeight() - 15.0f, bw, 30.0f }, 15.0f,
                pal.ecranHaut, pal.contour, pal.texteSecondaire, fonte, texte);
    }
}

void MultibandeEditor::Ecran::dessinerEntetes (juce::Graphics& g, const multibande::Reglages& r,
                                               const std::array<float, 5>& e, int choisie) const
{
    static const char* const COURTS[4] = { "LO", "LM", "HM", "HI" };
    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;

    for (int b = 0; b < 4; ++b)
    {
        const float zw = e[(size_t) b + 1] - e[(size_t) b];
        const bool etroite = zw < 104.0f;
        const float hw = std::min (112.0f, zw - (etroite ? 6.0f : 10.0f));
        if (hw < 26.0f)
            continue;

        const float hx = (e[(size_t) b] + e[(size_t) b + 1]) / 2.0f - hw / 2.0f, hy = p.getY() + 6.0f;
        const auto couleur = pal.bandes[b];
        juce::Graphics::ScopedSaveState etat (g);   // clipped to the header, as the handles
        g.reduceClipRegion (juce::Rectangle<float> (hx - 2.0f, hy - 2.0f, hw + 4.0f, 38.0f).getSmallestIntegerContainer());
        g.setColour (pal.ecranHaut.withAlpha ((juce::uint8) 0xf0));
        g.fillRoundedRectangle (hx, hy, hw, 34.0f, 6.0f);

        const bool choisi = b == choisie;
        if (choisi)
        {
            g.setColour (couleur.withAlpha ((juce::uint8) 0x38));
            g.fillRoundedRectangle (hx, hy, hw, 34.0f, 6.0f);
        }
        g.setColour (couleur.withAlpha ((juce::uint8) (choisi ? 0xf2 : 0x73)));
        g.drawRoundedRectangle (hx + 0.5f, hy + 0.5f, std::max (0.0f, hw - 1.0f), 33.0f, 6.0f, 1.0f);

        g.setColour (choisi ? couleur.interpolatedWith (pal.contraste, 0.55f) : couleur);
        g.setFont (policeLegende (9.5f));
        g.drawFittedText (etroite ? COURTS[b] : multibande::ids::NOMS_COURTS[b],
                          { ecran::nint (hx), ecran::nint (hy + 2.0f), ecran::nint (hw), 16 },
                          juce::Justification::centred, 1, 0.7f);

        juce::String texte;
        if (r.bandes[b].bypass)
        {
            texte = etroite ? "BYP" : "BYPASS";
            g.setColour (pal.texteDiscret);
        }
        else
        {
            const float rho = affichage.reduction[b];
            if (! etroite)
                texte = reductionTexte (rho);
            else
                texte = rho > 0.05f ? MOINS + virgule (rho, 1) : juce::String ("0");
            g.setColour (rho > 0.05f ? pal.texte : pal.texteDiscret);
        }
        g.setFont (chasse (etroite ? 10.5f : 12.0f, true));
        g.drawFittedText (texte, { ecran::nint (hx), ecran::nint (hy + 16.0f), ecran::nint (hw), 16 },
                          juce::Justification::centred, 1, 0.6f);
    }
}
