// The display's painting, layer by layer: the cached decor (panel, band zones, scales,
// legend), the spectrum coloured band by band, the live gain curve with its response
// cache, the solo dimming, the crossover handles, the band headers, the delta banner
// and the idle hint.

#include "editor/Ecran.h"

#include "editor/OutilsWidgets.h"
#include "editor/Palette.h"
#include "engine/ReponseBande.h"
#include "processor/PluginProcessor.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
const juce::String MOINS = juce::String::fromUTF8 ("\xe2\x88\x92");

float borne01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

// The spectrum's outline and the gain curve's line, as painted and as the repaint mask reaches.
const juce::PathStrokeType TRAIT_SPECTRE (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
const juce::PathStrokeType TRAIT_COURBE (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

/** How far (px) a stroke reaches beyond the points of its line, the edge pixels it touches
    included: half its width all round (a round end or join too), a square end half a width
    further, and a mitred join up to three widths beyond that (JUCE's limit, past which it bevels). */
float debord (const juce::PathStrokeType& trait)
{
    const float largeur = trait.getStrokeThickness();
    const float onglet = trait.getJointStyle() == juce::PathStrokeType::mitered ? 3.0f * largeur : 0.0f;
    const float bout = trait.getEndStyle() == juce::PathStrokeType::square ? largeur / 2.0f : 0.0f;
    return largeur / 2.0f + std::max (onglet, bout) + 1.0f;
}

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

/** Band b's header box, at the top of its zone (too narrow a zone has none). */
struct Entete
{
    Entete (juce::Rectangle<float> p, const std::array<float, 5>& e, int b) noexcept
    {
        const float zw = e[(size_t) b + 1] - e[(size_t) b];
        etroite = zw < 104.0f;
        largeur = std::min (112.0f, zw - (etroite ? 6.0f : 10.0f));
        x = (e[(size_t) b] + e[(size_t) b + 1]) / 2.0f - largeur / 2.0f;
        y = p.getY() + 6.0f;
    }

    bool visible() const noexcept { return largeur >= 26.0f; }

    /** The clip the header is painted through (none when it isn't shown). */
    juce::Rectangle<int> boite() const noexcept
    {
        return visible() ? juce::Rectangle<float> (x - 2.0f, y - 2.0f, largeur + 4.0f, 38.0f).getSmallestIntegerContainer()
                         : juce::Rectangle<int>();
    }

    /** The rows of the reduction figure (its text box and two rows each side), across the box. */
    juce::Rectangle<int> figure() const noexcept
    {
        const auto b = boite();
        return b.getIntersection ({ b.getX(), ecran::nint (y + 16.0f) - 2, b.getWidth(), 20 });
    }

    bool etroite;
    float x, y, largeur;
};

/** What a header's reduction figure shows, as a number: −1 for the plain "0", else the
    tenths the text is written with (the text's own rounding, from the exact value). */
double chiffreEntete (float reduction)
{
    if (! (reduction > 0.05f))
        return -1.0;
    char tampon[64];
    const auto fin = std::to_chars (tampon, tampon + sizeof (tampon), (double) reduction, std::chars_format::fixed, 1);
    double dixiemes = 0.0;
    std::from_chars (tampon, fin.ptr, dixiemes);
    return dixiemes;
}

/** Joining b to a costs at most `surcout` px more than the two apart. */
bool joindreVaut (juce::Rectangle<int> a, juce::Rectangle<int> b, int surcout) noexcept
{
    const auto aire = [] (juce::Rectangle<int> r) { return r.getWidth() * r.getHeight(); };
    return aire (a.getUnion (b)) <= aire (a) + aire (b) + surcout;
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

MultibandeEditor::Ecran::Vue MultibandeEditor::Ecran::vue (const multibande::Reglages& r)
{
    Vue v;
    v.reglages = r;
    const double fs = ecran::frequence (processeur);
    v.coupes = multibande::bornerCoupes (v.reglages.coupes, fs);
    majReponses (v.reglages, fs, v.coupes);
    v.choisie = lireBande != nullptr ? lireBande() : 0;
    v.bords = ecran::bords (zoneTrace, v.coupes);

    int solos = 0, bypass = 0;
    for (int b = 0; b < 4; ++b)
    {
        solos |= v.reglages.bandes[b].solo ? 1 << b : 0;
        bypass |= v.reglages.bandes[b].bypass ? 1 << b : 0;
    }
    v.solo = solos != 0;
    v.signal = ordonneesSpectre();
    ordonneesCourbe (v.reglages, v.solo);

    v.cleDecor = { (double) v.choisie, (double) v.reglages.phase, v.coupes[0], v.coupes[1], v.coupes[2],
                   (double) (paletteActuelle == &CLAIR) };
    std::copy (v.cleDecor.begin(), v.cleDecor.end(), v.cle.begin());
    const double reste[] = { (double) coupureSurvolee, (double) coupureSaisie, (double) v.reglages.delta,
                             (double) v.signal, (double) solos, (double) bypass };
    std::copy (std::begin (reste), std::end (reste), v.cle.begin() + (std::ptrdiff_t) v.cleDecor.size());
    return v;
}

bool MultibandeEditor::Ecran::suitLaTrace (const Vue& v) const noexcept
{
    // The kept frame can be brought up to date where the audio moved it, unless a layer
    // drawn over the whole plot (the solo dimming, the delta banner, the idle hint) shows.
    return trace.isValid() && echelleTrace >= 1.0f && echelleTrace == std::floor (echelleTrace) && v.cle == cleTrace
           && ! v.solo && ! v.reglages.delta && v.signal;
}

void MultibandeEditor::Ecran::paint (juce::Graphics& g)
{
    const auto physique = image_physique::taille (g, getWidth(), getHeight());
    if (physique.vide())
        return;

    const auto v = vue (processeur.reglagesActuels());

    // What changes only with the crossovers, the selected band or the split mode is one
    // cached layer; it holds what lies beneath the display, which is opaque.
    const auto& fond = decor.preparer (physique, v.cleDecor,
                                       [&] (juce::Graphics& gc)
                                       {
                                           {
                                               juce::Graphics::ScopedSaveState etat (gc);
                                               gc.setOrigin (-getPosition());
                                               peindreDessous (gc);
                                           }
                                           dessinerDecor (gc, v.reglages, v.bords, v.choisie);
                                       });

    // The frame is kept at the device scale: while only the audio moves, it is repainted
    // where it changed; anything else repaints it whole.
    const bool memeImage = trace.isValid() && trace.getWidth() == physique.largeur && trace.getHeight() == physique.hauteur
                           && physique.echelle == echelleTrace;
    masque.vider();
    const bool suite = memeImage && suitLaTrace (v);
    if (suite)
    {
        masquer (masque, v, physique.echelle);
        preparerPlein (fond, v, physique.echelle);
    }
    else
    {
        if (! memeImage)
            trace = juce::Image (juce::Image::RGB, physique.largeur, physique.hauteur, false);
        masque.ajouter (trace.getBounds());
    }

    if (! masque.vide())
    {
        peindreTrace (fond, v, physique.echelle, suite);
        cleTrace = v.cle;
        echelleTrace = physique.echelle;
        ysSpectreTrace = ysSpectre;
        ysCourbeTrace = ysCourbe;
        std::copy (std::begin (affichage.reduction), std::end (affichage.reduction), std::begin (reductionsTrace));
    }

    image_physique::dessiner (g, trace, getWidth(), getHeight());
}

void MultibandeEditor::Ecran::preparerPlein (const juce::Image& fond, const Vue& v, float echelle)
{
    // Rebuilt with the decor: its key, and the scale.
    if (plein.isValid() && plein.getWidth() == fond.getWidth() && plein.getHeight() == fond.getHeight()
        && v.cleDecor == cleImagePlein && echelle == echellePlein)
        return;

    plein = fond.createCopy();
    const juce::Image::BitmapData cible (plein, juce::Image::BitmapData::readWrite);
    Masque tout;
    tout.ajouter (plein.getBounds());
    tout.preparer (plein.getHeight());
    for (int b = 0; b < 4; ++b)
    {
        const auto bande = ecran::bandeEntiere (zoneTrace, v.bords, b);
        juce::Path rectangle;
        rectangle.addRectangle (bande.toFloat());
        remplir (cible, tout, bande.transformedBy (juce::AffineTransform::scale (echelle)).getIntersection (plein.getBounds()),
                 rectangle, echelle, degradeSpectre (b));
    }
    cleImagePlein = v.cleDecor;
    echellePlein = echelle;
}

void MultibandeEditor::Ecran::peindreTrace (const juce::Image& fond, const Vue& v, float echelle, bool avecPlein)
{
    const auto bornes = trace.getBounds();
    masque.preparer (trace.getHeight());
    {
        // The decor beneath, then the spectrum and the curve, filled only inside the mask.
        const juce::Image::BitmapData source (fond, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData cible (trace, juce::Image::BitmapData::readWrite);
        for (const auto& zone : masque.zones)
        {
            const auto z = zone.getIntersection (bornes);
            for (int y = z.getY(); y < z.getBottom(); ++y)
                std::memcpy (cible.getPixelPointer (z.getX(), y), source.getPixelPointer (z.getX(), y),
                             (size_t) (z.getWidth() * cible.pixelStride));
        }

        dessinerSpectre (cible, echelle, v.bords, avecPlein);
        dessinerCourbe (cible, echelle, v.bords);
    }

    // Over them, through the Graphics: whole layers when the frame is painted whole;
    // otherwise the dashes within the mask, the pills it took in whole and the headers
    // across the rows it holds of them.
    juce::Graphics g (trace);
    g.addTransform (juce::AffineTransform::scale (echelle));
    const bool entiere = masque.zones.size() == 1 && masque.zones[0] == bornes;

    // Bands left out of a solo are dimmed.
    if (v.solo)
    {
        g.setColour (paletteActuelle->ecranBas.withAlpha ((juce::uint8) 0x9e));
        for (int b = 0; b < 4; ++b)
            if (! v.reglages.bandes[b].solo)
                g.fillRect (ecran::bande (zoneTrace, v.bords, b));
    }

    dessinerPoignees (g, v.coupes, echelle, entiere);
    dessinerEntetes (g, v.reglages, v.bords, v.choisie, echelle, entiere);
    dessinerEncarts (g, v.reglages, v.signal);
}

void MultibandeEditor::Ecran::masquer (Masque& m, const Vue& v, float echelle) const
{
    // In whole display pixels, then times the (whole) scale, so that the zones also clip
    // the Graphics exactly.
    const int s = (int) echelle;
    const auto p = zoneTrace;
    const auto plan = p.getSmallestIntegerContainer();
    const auto entiers = [] (juce::Rectangle<float> r) { return r.getSmallestIntegerContainer(); };
    m.vider();
    const auto ajouter = [&m, s] (juce::Rectangle<int> r) { m.ajouter (r * s); };

    // Where the spectrum or the curve moved. A segment runs from a column's point to the
    // next; its stroke's edges end at the joins with the segments beside it, so a moved point
    // shifts the two joins around it, and with them the whole outline of the neighbouring
    // segments: a segment changes when any point from the one before it to the one after its
    // end moved, between the lowest and the highest of its old and new ends, widened by what
    // its stroke reaches (`marge`, px; `portee`, as many columns).
    constexpr int COLONNES = 8;   // columns per run
    const int n = (int) ysSpectre.size();
    const auto couche = [&] (const std::vector<float>& avant, const std::vector<float>& apres, float base, float marge)
    {
        const int portee = (int) std::ceil (marge);
        if ((int) avant.size() != n || (int) apres.size() != n)
        {
            ajouter (plan);
            return;
        }
        const auto bouge = [&] (int i)
        {
            for (int k = std::max (0, i - 1); k <= std::min (n - 1, i + 2); ++k)
                if (! (avant[(size_t) k] == apres[(size_t) k]))
                    return true;
            return false;
        };
        juce::Rectangle<int> courante;
        for (int t0 = 0; t0 < n; t0 += COLONNES)
        {
            const int t1 = std::min (n, t0 + COLONNES);
            bool change = false;
            float haut = std::numeric_limits<float>::max(), bas = std::numeric_limits<float>::lowest();
            for (int i = std::max (0, t0 - portee - 1); i < std::min (n, t1 + portee); ++i)
            {
                if (! bouge (i))
                    continue;
                const size_t a = (size_t) i, b = (size_t) std::min (n - 1, i + 1);
                change = true;
                haut = std::min ({ haut, avant[a], apres[a], avant[b], apres[b] });
                bas = std::max ({ bas, avant[a], apres[a], avant[b], apres[b] });
            }
            if (! change)
                continue;

            // The last column's fill closes on the plot's right edge at the base line.
            float droite = p.getX() + (float) t1;
            if (t1 == n)
            {
                droite = p.getRight();
                haut = std::min (haut, base);
                bas = std::max (bas, base);
            }
            if (! (std::isfinite (haut) && std::isfinite (bas)))
            {
                haut = p.getY();
                bas = p.getBottom();
            }
            const auto zone = entiers ({ p.getX() + (float) t0, haut - marge, droite - p.getX() - (float) t0, bas - haut + 2.0f * marge })
                                  .getIntersection (plan);

            // Neighbouring runs are joined while that adds little.
            if (! courante.isEmpty() && joindreVaut (courante, zone, 256))
            {
                courante = courante.getUnion (zone);
            }
            else
            {
                ajouter (courante);
                courante = zone;
            }
        }
        ajouter (courante);
    };
    couche (ysSpectreTrace, ysSpectre, p.getBottom(), debord (TRAIT_SPECTRE));
    couche (ysCourbeTrace, ysCourbe, p.getY() + 0.25f * p.getHeight(), debord (TRAIT_COURBE));

    // A band header whose figure reads differently: the figure's rows.
    for (int b = 0; b < 4; ++b)
        if (! v.reglages.bandes[b].bypass && chiffreEntete (reductionsTrace[b]) != chiffreEntete (affichage.reduction[b]))
            ajouter (Entete (p, v.bords, b).figure());

    // Headers and pills are drawn through the Graphics, clipped to their own boxes, and a
    // shape is rasterised over its clip's bounds, which shifts its edges where the bounds cut
    // it: the mask runs across a header from side to side, and takes a pill whole (the
    // dashed lines go through the mask like the curves).
    const ecran::Poignees poignees (p, v.coupes);
    juce::Rectangle<int> entetes[4], pilules[3];
    for (int b = 0; b < 4; ++b)
        entetes[b] = Entete (p, v.bords, b).boite() * s;
    for (int k = 0; k < 3; ++k)
        pilules[k] = poignees.autourPilule (k) * s;
    const auto image = trace.getBounds();
    bool prises[3] = {};
    size_t vues = 0;   // zones already run across the headers they meet
    for (bool ajout = true; ajout;)
    {
        ajout = false;
        for (int k = 0; k < 3; ++k)
        {
            if (! prises[k] && m.touche (pilules[k]))
            {
                m.ajouter (pilules[k]);
                prises[k] = ajout = true;
            }
        }
        for (const size_t fin = m.zones.size(); vues < fin; ++vues)
        {
            const auto z = m.zones[vues];
            for (const auto& h : entetes)
            {
                if (z.intersects (h) && (z.getX() > h.getX() || z.getRight() < h.getRight()))
                {
                    m.ajouter (h.getIntersection ({ h.getX(), z.getY(), h.getWidth(), z.getHeight() }));
                    ajout = true;
                }
            }
        }
    }
    for (auto& z : m.zones)
        z = z.getIntersection (image);
}

void MultibandeEditor::Ecran::repeindreTrace (const multibande::Reglages& reglages)
{
    // The window repaints a few rectangles around where the kept frame changes: JUCE clips
    // each layer of the window to the region row by row, at a cost that grows with the
    // number of rectangles, so the mask's zones are joined while that adds little area.
    auto& zones = zonesFenetre;
    if (trace.isValid())
    {
        const auto v = vue (reglages);
        if (suitLaTrace (v))
        {
            masquer (masque, v, echelleTrace);
            const int s = (int) echelleTrace;
            for (const auto& zone : masque.zones)
                zones.push_back (zone / s);
            for (bool joint = true; joint;)
            {
                joint = false;
                for (size_t i = 0; i < zones.size() && ! joint; ++i)
                {
                    for (size_t j = i + 1; j < zones.size() && ! joint; ++j)
                    {
                        if (joindreVaut (zones[i], zones[j], AIRE_PAR_ZONE / (s * s)))
                        {
                            zones[i] = zones[i].getUnion (zones[j]);
                            zones.erase (zones.begin() + (std::ptrdiff_t) j);
                            joint = true;
                        }
                    }
                }
            }
            return;
        }
    }
    zones.push_back (zoneTrace.getSmallestIntegerContainer());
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
void MultibandeEditor::Ecran::dessinerParBande (const juce::Image::BitmapData& cible, float echelle,
                                                const std::array<float, 5>& e, const std::vector<float>& ys,
                                                float base, const juce::PathStrokeType& trait,
                                                const std::function<juce::FillType (int)>& teinteRemplissage,
                                                const std::function<juce::Colour (int)>& teinteLigne,
                                                const juce::Image::BitmapData* plein) const
{
    const auto p = zoneTrace;
    const int n = (int) ys.size();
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

        // The clip a context scaled by `echelle` would have inside the band's strip.
        const auto bornes = bande.transformedBy (juce::AffineTransform::scale (echelle))
                                .getIntersection ({ cible.width, cible.height });
        if (bornes.isEmpty())
            continue;
        remplir (cible, masque, bornes, remplissage, echelle, teinteRemplissage (b), plein);
        remplir (cible, masque, bornes, contour, echelle, teinteLigne (b));
    }
}

bool MultibandeEditor::Ecran::ordonneesSpectre()
{
    // One point per column; any column above −90 dB is a signal.
    const auto p = zoneTrace;
    bool signal = false;
    ysSpectre.resize (niveauxSpectre.size());
    for (size_t i = 0; i < niveauxSpectre.size(); ++i)
    {
        ysSpectre[i] = ordonneeSpectre (p, niveauxSpectre[i]);
        signal = signal || niveauxSpectre[i] > -90.0f;
    }
    return signal;
}

void MultibandeEditor::Ecran::ordonneesCourbe (const multibande::Reglages& r, bool solo)
{
    // Live gain curve: the four band responses weighted by what each band applies now.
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

    ysCourbe.resize (reponses[0].size());
    for (size_t i = 0; i < ysCourbe.size(); ++i)
    {
        const auto total = poids[0] * reponses[0][i] + poids[1] * reponses[1][i] + poids[2] * reponses[2][i] + poids[3] * reponses[3][i];
        const double gain = 20.0 * std::log10 (std::max (1.0e-6, std::abs (total)));
        ysCourbe[i] = ordonneeGain (p, (float) gain);
    }
}

juce::FillType MultibandeEditor::Ecran::degradeSpectre (int b) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    return juce::FillType (juce::ColourGradient (pal.bandes[b].withAlpha ((juce::uint8) 0x4c), 0.0f, p.getY() + 0.3f * p.getHeight(),
                                                 pal.bandes[b].withAlpha ((juce::uint8) 0x08), 0.0f, p.getBottom(), false));
}

void MultibandeEditor::Ecran::dessinerSpectre (const juce::Image::BitmapData& cible, float echelle, const std::array<float, 5>& e,
                                               bool avecPlein) const
{
    if (ysSpectre.empty())
        return;

    // Drawn first over the decor, so where it covers fully it gives the decor-with-gradients
    // image, when there is one (a frame repainted whole blends every pixel, the same ones).
    const auto& pal = *paletteActuelle;
    std::optional<juce::Image::BitmapData> dessous;
    if (avecPlein)
        dessous.emplace (plein, juce::Image::BitmapData::readOnly);
    dessinerParBande (cible, echelle, e, ysSpectre, zoneTrace.getBottom(),
                      TRAIT_SPECTRE,
                      [this] (int b) { return degradeSpectre (b); },
                      [&] (int b) { return pal.bandes[b].withAlpha ((juce::uint8) 0x8c).interpolatedWith (pal.spectre, 0.35f); },
                      dessous ? &*dessous : nullptr);
}

void MultibandeEditor::Ecran::dessinerCourbe (const juce::Image::BitmapData& cible, float echelle, const std::array<float, 5>& e) const
{
    if (ysCourbe.empty())
        return;

    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    dessinerParBande (cible, echelle, e, ysCourbe, p.getY() + 0.25f * p.getHeight(),
                      TRAIT_COURBE,
                      [&] (int b) { return juce::FillType (pal.bandes[b].withAlpha ((juce::uint8) 0x57)); },
                      [&] (int b) { return pal.bandes[b].interpolatedWith (pal.contraste, 0.55f); });
}

void MultibandeEditor::Ecran::dessinerPoignees (juce::Graphics& g, const std::array<double, 3>& coupes,
                                               float echelle, bool entiere) const
{
    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;
    const ecran::Poignees poignees (p, coupes);
    const float longueurs[] = { 4.0f, 3.0f };
    for (int k = 0; k < 3; ++k)
    {
        const bool actif = k == coupureSurvolee || k == coupureSaisie;
        const float x = poignees.x[k], yc = poignees.centre[k];

        // Clipped to the handle: each dash and rounded box is rasterised over the clip's
        // height, so a tight clip saves work and changes no pixel. The dashes go through
        // the mask; the pill is in it whole or not at all.
        const auto boite = juce::Rectangle<float> (x - 34.0f, p.getY() - 2.0f, 68.0f, yc + 12.0f - (p.getY() - 2.0f))
                               .getSmallestIntegerContainer();
        tirets (boite.transformedBy (juce::AffineTransform::scale (echelle)).getIntersection (trace.getBounds()),
                { x, p.getY(), x, yc - 10.5f }, longueurs, actif ? 1.6f : 1.1f, echelle,
                pal.accent.withAlpha ((juce::uint8) (actif ? 0xf2 : 0x8c)));

        if (! entiere && ! masque.touche (poignees.autourPilule (k) * (int) echelle))
            continue;
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (boite);
        g.setColour (actif ? identite::champagneNuit : pal.ecranHaut.withAlpha ((juce::uint8) 0xf0));
        g.fillRoundedRectangle (poignees.pilule (k), 9.5f);
        g.setColour (actif ? pal.accent : pal.accent.withAlpha ((juce::uint8) 178));
        g.drawRoundedRectangle (x - 31.5f, yc - 9.0f, 63.0f, 18.0f, 9.5f, 1.0f);
        g.setColour (actif ? identite::champagneClair : pal.accent);
        g.setFont (chasse (10.5f, true));
        g.drawText (hertz (coupes[(size_t) k]), poignees.pilule (k), juce::Justification::centred, true);
    }
}

void MultibandeEditor::Ecran::tirets (juce::Rectangle<int> bornes, juce::Line<float> ligne, const float (&longueurs)[2],
                                      float epaisseur, float echelle, juce::Colour couleur) const
{
    // The dashes of juce::Graphics::drawDashedLine, one path each, filled inside the mask.
    const juce::Image::BitmapData cible (trace, juce::Image::BitmapData::readWrite);
    const juce::Point<double> delta ((ligne.getEnd() - ligne.getStart()).toDouble());
    const double longueur = delta.getDistanceFromOrigin();
    if (longueur < 0.1)
        return;

    const double parPixel = 1.0 / longueur;
    int n = 0;
    for (double alpha = 0.0; alpha < 1.0;)
    {
        const double debut = alpha;
        alpha += longueurs[n] * parPixel;
        n = (n + 1) % 2;
        if ((n & 1) == 0)
            continue;

        const juce::Line<float> tiret (ligne.getStart() + (delta * debut).toFloat(),
                                       ligne.getStart() + (delta * juce::jmin (1.0, alpha)).toFloat());
        const auto zone = juce::Rectangle<float> (tiret.getStart(), tiret.getEnd()).expanded (epaisseur + 1.0f);
        if (! masque.touche ((zone * echelle).getSmallestIntegerContainer()))
            continue;   // nothing of it would be written
        juce::Path chemin;
        chemin.addLineSegment (tiret, epaisseur);
        remplir (cible, masque, bornes, chemin, echelle, juce::FillType (couleur));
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
                                               const std::array<float, 5>& e, int choisie,
                                               float echelle, bool entiere) const
{
    static const char* const COURTS[4] = { "LO", "LM", "HM", "HI" };
    const auto& pal = *paletteActuelle;
    const auto p = zoneTrace;

    for (int b = 0; b < 4; ++b)
    {
        const Entete entete (p, e, b);
        if (! entete.visible())
            continue;

        const bool etroite = entete.etroite;
        const float hx = entete.x, hy = entete.y, hw = entete.largeur;
        const auto couleur = pal.bandes[b];
        juce::Graphics::ScopedSaveState etat (g);   // clipped to the header, as the handles
        if (! entiere)
        {
            // The mask's rows across the header (whole display pixels times the whole scale).
            const int s = (int) echelle;
            juce::RectangleList<int> rangees;
            for (const auto& z : masque.zones)
                if (z.intersects (entete.boite() * s))
                    rangees.add (z / s);
            if (rangees.isEmpty() || ! g.reduceClipRegion (rangees))
                continue;
        }
        g.reduceClipRegion (entete.boite());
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

        if (const juce::Rectangle<int> nom { ecran::nint (hx), ecran::nint (hy + 2.0f), ecran::nint (hw), 16 };
            atteint (g, nom.toFloat()))
        {
            g.setColour (choisi ? couleur.interpolatedWith (pal.contraste, 0.55f) : couleur);
            g.setFont (policeLegende (9.5f));
            g.drawFittedText (etroite ? COURTS[b] : multibande::ids::NOMS_COURTS[b], nom, juce::Justification::centred, 1, 0.7f);
        }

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
