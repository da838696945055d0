/*
 * Builds the plug-in window and keeps it in step with the processor. It holds a display, four band
 * chips, a meter, global Output, Mix and Delta controls, two phase pills and the Auto button, plus
 * five knobs and Solo and Bypass switches for each band; only the chosen band's set is visible.
 * `paint` draws a frame kept in `cadre`, keyed by the band, the crossovers and the palette, then
 * draws the information line live over it. A 33 ms timer polls the processor, decays the meter
 * values in `affichage`, and collects in `zonesTic` the areas that changed. Those areas come from
 * each child's `avancer` and from the editor's own requests.
 */
#include "editor/PluginEditor.h"

#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/Fond.h"
#include "editor/Interrupteur.h"
#include "editor/Logo.h"
#include "editor/OutilsWidgets.h"
#include "editor/Palette.h"
#include "editor/PuceBande.h"
#include "engine/Detecteur.h"
#include "engine/Reglages.h"
#include "processor/Parametres.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// The display, the chips, the meter and the Auto button carry their own tooltips;
// the editor gives the others theirs.
namespace
{
// The literals carry UTF-8 escape bytes, so they are decoded as UTF-8 instead of being read as
// single-byte characters.
juce::String utf8 (const char* texte) { return juce::String (juce::CharPointer_UTF8 (texte)); }

/** Width of a one-line text as laid out by the font, trailing spaces included. */
float largeurTexte (const juce::Font& font, const juce::String& texte)
{
    juce::GlyphArrangement glyphes;
    glyphes.addLineOfText (font, texte, 0.0f, 0.0f);
    // Passing `true` includes whitespace, so the two trailing spaces of "AUTO  " and of the band
    // name count toward the width and leave a gap before the next text.
    return glyphes.getBoundingBox (0, -1, true).getWidth();
}

// Value texts of the knobs; v in the parameter's own unit.
juce::String texteDecibels (double v) { return signe (v) + " dB"; }
juce::String texteRatio (double v) { return virgule (v, v < 9.95 ? 1 : 0) + ":1"; }
juce::String texteDuree (double v) { return millisecondes (v); }
// `nearbyint` rounds halves to even, so 50.5 reads "50 %".
juce::String textePourcent (double v) { return juce::String ((int) std::nearbyint (v)) + " %"; }

// These tooltip texts are UTF-8 byte literals and always go through `utf8` before use.
constexpr const char* INFO_SOLO = "Solo : on n'entend plus que cette bande (et les autres en Solo). Pratique pour placer les coupures.";
constexpr const char* INFO_BYPASS = "Bypass : la bande passe telle quelle, sans compression ni Gain.";
constexpr const char* INFO_SORTIE = "Output : le volume de sortie (pour comparer \xc3\xa0 volume \xc3\xa9gal).";
constexpr const char* INFO_MIX =
    "Mix : compression parall\xc3\xa8le, faite dans chaque bande (pas d'effet de peigne). DRY = sans compression, "
    "WET = tout compress\xc3\xa9.";
constexpr const char* INFO_DELTA =
    "Delta : on n'entend plus que ce que la compression retire, toutes bandes confondues. Si on entend la musique "
    "elle-m\xc3\xaame (et pas seulement ses cr\xc3\xaates), c'est trop compress\xc3\xa9. Pense \xc3\xa0 l'\xc3\xa9teindre !";
constexpr const char* INFO_ZERO =
    "Zero Latency : s\xc3\xa9paration Linkwitz-Riley, aucune latence. La somme des bandes est plate ; la phase tourne "
    "un peu aux coupures, comme avec tout filtre.";
constexpr const char* INFO_LINEAIRE =
    "Linear Phase : les m\xc3\xaames pentes sans aucune rotation de phase (le son est identique tant que rien n'est "
    "compress\xc3\xa9). Latence de 85 ms, compens\xc3\xa9" "e par le logiciel : pour le master.";

/** One knob of a band: caption, parameter stem, end labels, neutral text, value text, tooltip. */
struct BoutonBande
{
    const char* titre;
    // The stem is combined with the band number (1 to 4) by `ids::parBande` to name the parameter.
    const char* racine;
    const char* debut;
    const char* fin;
    bool neutre;
    juce::String (*texte) (double);
    const char* info;
};

// The table order is the knobs' column order `k`; `resized` places each column 106 px to the right
// of the previous one.
const BoutonBande BOUTONS_BANDE[5] = {
    { "THRESHOLD", multibande::ids::SEUIL, "\xe2\x88\x92" "60", "0", false, texteDecibels,
      "Threshold : le seuil de la bande, en cr\xc3\xaate. Ce qui le d\xc3\xa9passe est compress\xc3\xa9 (coude doux de "
      "6 dB). Plus il est bas, plus la bande est tenue." },
    { "RATIO", multibande::ids::RATIO, "1", "20", false, texteRatio,
      "Ratio : la force de la compression au-dessus du seuil. 2:1 = un d\xc3\xa9passement de 2 dB n'en laisse passer "
      "qu'1. Sur un master, 1,5:1 \xc3\xa0 3:1." },
    { "ATTACK", multibande::ids::ATTAQUE, "0,1", "300", false, texteDuree,
      "Attack : la vitesse \xc3\xa0 laquelle la r\xc3\xa9" "duction arrive (ms). Lente, elle laisse passer l'attaque des "
      "notes (le claquant du kick) ; rapide, elle tient tout." },
    { "RELEASE", multibande::ids::RELACHE, "10", "3 s", false, texteDuree,
      "Release : la vitesse \xc3\xa0 laquelle la bande revient quand le son redescend (ms). Plus longue dans le "
      "grave : pas de \xc2\xab pompage \xc2\xbb." },
    { "GAIN", multibande::ids::GAIN, "\xe2\x88\x92" "12", "+12", true, texteDecibels,
      "Gain : le volume de la bande apr\xc3\xa8s la compression (make-up), pour lui rendre ce qu'elle a perdu "
      "\xe2\x80\x94 ou la monter / la baisser dans le mix." },
};

/** Role of each band, on the band line. */
constexpr const char* ROLES[4] = {
    "le kick et la basse",
    "le corps : caisse claire, guitares, bas des voix",
    "la pr\xc3\xa9sence : voix, attaques, claviers",
    "l'air : cymbales, souffle, brillance",
};

} // namespace

//==============================================================================
MultibandeEditor::MultibandeEditor (MultibandeProcessor& p)
    : juce::AudioProcessorEditor (p),
      processeur (p),
      suivi ([this] (bool) { appliquerApparence(); })
{
    // The palette is set before any child is built or painted.
    paletteActuelle = &CLAIR;
    zonesTic.reserve (64);   // a tick allocates nothing

    // The display gets a reader and a setter for the chosen band, plus a painter for the editor's
    // background. The setter clamps the band to 0–3 and refreshes visibility through `majBande`,
    // just as a chip click does.
    ecran = std::make_unique<Ecran> (processeur, affichage,
                                     [this] { return bandeChoisie; },
                                     [this] (int n)
                                     {
                                         bandeChoisie = juce::jlimit (0, 3, n);
                                         majBande();
                                     },
                                     [this] (juce::Graphics& g) { peindreFond (g); });
    addAndMakeVisible (*ecran);

    auto& arbre = processeur.parametres;

    for (int b = 0; b < 4; ++b)
    {
        puces[b] = std::make_unique<PuceBande> (processeur, affichage, b);
        puces[b]->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        puces[b]->auClic = [this, b]
        {
            bandeChoisie = juce::jlimit (0, 3, b);
            majBande();
        };
        addAndMakeVisible (*puces[b]);

        for (int k = 0; k < 5; ++k)
        {
            const auto& d = BOUTONS_BANDE[k];
            // Parameter names use 1-based band numbers, hence `b + 1`. The band index `b` is also
            // the colour index, which `couleurIndex` maps to that band's colour.
            boutons[b][k] = std::make_unique<Bouton> (arbre, multibande::ids::parBande (d.racine, b + 1), d.titre, b,
                                                      d.texte, d.debut, d.fin, d.neutre);
        }
        for (int k = 0; k < 5; ++k)
            boutons[b][k]->setTooltip (utf8 (BOUTONS_BANDE[k].info));
        for (int k = 0; k < 5; ++k)
            addChildComponent (*boutons[b][k]);

        // The parameter must exist in the tree, because the result of `getParameter` is
        // dereferenced without a check.
        solos[b] = std::make_unique<Interrupteur> (*arbre.getParameter (multibande::ids::parBande (multibande::ids::SOLO, b + 1)),
                                                   "SOLO", "n'\xc3\xa9" "couter qu'elle", b);
        solos[b]->setTooltip (utf8 (INFO_SOLO));
        // Colour index 5 gives the Bypass switches `ambre`, while the Solo switches take the band
        // colour `b`.
        bypass[b] = std::make_unique<Interrupteur> (*arbre.getParameter (multibande::ids::parBande (multibande::ids::BYPASS, b + 1)),
                                                    "BYPASS", "sans compression", 5);
        bypass[b]->setTooltip (utf8 (INFO_BYPASS));
        addChildComponent (*solos[b]);
        addChildComponent (*bypass[b]);
    }

    vumetre = std::make_unique<Vumetre> (processeur, affichage);
    addAndMakeVisible (*vumetre);

    // Colour index 4 maps to `accent` for the global controls.
    sortie = std::make_unique<Bouton> (arbre, multibande::ids::SORTIE, "OUTPUT", 4, texteDecibels, "\xe2\x88\x92" "12", "+12", true);
    mix = std::make_unique<Bouton> (arbre, multibande::ids::MIX, "MIX", 4, textePourcent, "DRY", "WET", false);
    sortie->setTooltip (utf8 (INFO_SORTIE));
    mix->setTooltip (utf8 (INFO_MIX));
    delta = std::make_unique<Interrupteur> (*arbre.getParameter (multibande::ids::DELTA), "DELTA",
                                            "\xc3\xa9" "couter ce qui est retir\xc3\xa9", 4);
    delta->setTooltip (utf8 (INFO_DELTA));
    addAndMakeVisible (*sortie);
    addAndMakeVisible (*mix);
    addAndMakeVisible (*delta);

    piluleZero = std::make_unique<Pilule> ("Zero Latency");
    piluleLineaire = std::make_unique<Pilule> ("Linear Phase");
    piluleZero->setTooltip (utf8 (INFO_ZERO));
    piluleLineaire->setTooltip (utf8 (INFO_LINEAIRE));
    // The callback receives the phase value: above 0.5 means linear phase. It also repaints the
    // information line, because the latency text there depends on this value. No undo manager is
    // used.
    attachePhase = std::make_unique<juce::ParameterAttachment> (
        *arbre.getParameter (multibande::ids::PHASE),
        [this] (float v)
        {
            const bool lineaire = v > 0.5f;
            piluleZero->actif = ! lineaire;
            piluleLineaire->actif = lineaire;
            piluleZero->repaint();
            piluleLineaire->repaint();
            repaint (ligneInfo);
        },
        nullptr);
    // Each click sets 0 or 1 as one complete gesture, so the host records a single change.
    piluleZero->auClic = [this] { attachePhase->setValueAsCompleteGesture (0.0f); };
    piluleLineaire->auClic = [this] { attachePhase->setValueAsCompleteGesture (1.0f); };
    addAndMakeVisible (*piluleZero);
    addAndMakeVisible (*piluleLineaire);
    // This runs the callback with the current value so the pills show the stored mode before the
    // first paint; it must come after both pills exist.
    attachePhase->sendInitialUpdate();

    boutonAuto = std::make_unique<BoutonAuto> (processeur);
    boutonAuto->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    boutonAuto->majEtat();
    // The Auto status is shown on the information line, so a click repaints that line.
    boutonAuto->auClic = [this] { repaint (ligneInfo); };
    addAndMakeVisible (*boutonAuto);

    arrierePlan = std::make_unique<velquor::decor::Fond>();
    setOpaque (true);   // the background covers the whole window: nothing beneath needs painting

    // `setSize` triggers `resized`. Every child and `arrierePlan` already exist at this point, so
    // the layout and the background shapes are set in this call.
    setSize (1040, 712);

    bandeChoisie = 0;
    // `majBande` needs every band's controls, the meter and the display, so it runs last.
    majBande();

    appliquerApparence();

    // The information key and the crossovers are seeded here, so the first tick only repaints
    // those lines if something actually changed.
    infoVue = cleInfo();
    coupesLigne = multibande::bornerCoupes (processeur.reglagesActuels().coupes, processeur.getSampleRate());
    // One tick every 33 ms is about 30 per second; `tics` counts 30 of them to make roughly one
    // second.
    startTimer (33);
}

MultibandeEditor::~MultibandeEditor()
{
    // The timer stops first so no tick runs during destruction. The tooltip window is then
    // detached from `lookInfobulles`, so it keeps no pointer to that look-and-feel.
    stopTimer();
    infobulles.setLookAndFeel (nullptr);
}

void MultibandeEditor::appliquerApparence()
{
    // The palette is always `CLAIR`, whatever appearance the follower reports; its callback
    // ignores the flag and simply lands here.
    paletteActuelle = &CLAIR;
    lookInfobulles.setColour (juce::TooltipWindow::backgroundColourId, CLAIR.surface);
    lookInfobulles.setColour (juce::TooltipWindow::textColourId, CLAIR.texte);
    lookInfobulles.setColour (juce::TooltipWindow::outlineColourId, CLAIR.contour);
    infobulles.setLookAndFeel (&lookInfobulles);
    demander (getLocalBounds());
}

void MultibandeEditor::demander (juce::Rectangle<int> zone)
{
    // `demander` repaints now and records the zone. `noter` only records the zone, and first
    // shifts a child-local zone into editor coordinates.
    repaint (zone);
    zonesTic.push_back (zone);
}

void MultibandeEditor::noter (const juce::Component& enfant, juce::Rectangle<int> zone)
{
    // Example: zone (0, 0, 10, 10) of a child at (34, 376) is recorded as (34, 376, 10, 10). Empty
    // zones are skipped.
    if (! zone.isEmpty())
        zonesTic.push_back (zone + enfant.getPosition());
}

void MultibandeEditor::majBande()
{
    for (int b = 0; b < 4; ++b)
    {
        const bool visible = b == bandeChoisie;
        for (auto& bouton : boutons[b])
            bouton->setVisible (visible);
        solos[b]->setVisible (visible);
        bypass[b]->setVisible (visible);
        // The chip draws its selected state from this flag, so it is repainted right after.
        puces[b]->choisie = visible;
        puces[b]->repaint();
    }

    vumetre->bande = bandeChoisie;
    vumetre->repaint();
    ecran->repaint();
    // The facade's glow and the band line depend on the band; `bandeChoisie` is part of the frame
    // key, so this repaint draws a new frame.
    repaint (zoneFacade);
}

//==============================================================================
void MultibandeEditor::resized()
{
    // All heights are fixed and only widths follow W. At the initial 1040 px, the global zone is
    // 1040 − 806 = 234 px, which is 1008 − 774.
    const int W = getWidth();

    zoneEntete = { 16, 12, W - 32, 36 };
    zoneEcran = { 16, 56, W - 32, 296 };
    zoneFacade = { 16, 362, W - 32, 268 };
    zoneBande = { zoneFacade.getX(), zoneFacade.getY(), 774, 268 };
    zoneGlobale = { zoneFacade.getX() + 774, zoneFacade.getY(), std::max (0, W - 806), 268 };
    ligneBande = { zoneFacade.getX() + 22, 602, 734, 16 };
    ligneInfo = { 22, 636, W - 44, 18 };

    // The zones above are always computed. Child placement needs the components, which exist only
    // once the constructor has built them.
    if (ecran == nullptr)
        return;

    // Header controls, from the right end leftwards, each centred in its slice.
    auto entete = zoneEntete;
    // Each call cuts `tranche` px off the right of what is left, centres the control in that
    // slice, and centres it vertically in the header: a height of 30 in 36 gives y = 12 + 3 = 15.
    const auto placerEnTete = [&] (juce::Component& c, int tranche, int largeur, int hauteur)
    {
        const auto place = entete.removeFromRight (tranche);
        c.setBounds (place.withSizeKeepingCentre (largeur, hauteur)
                         .withY (zoneEntete.getY() + (zoneEntete.getHeight() - hauteur) / 2));
    };
    placerEnTete (*piluleLineaire, 116, 116, 30);
    entete.removeFromRight (6);
    placerEnTete (*piluleZero, 116, 116, 30);
    entete.removeFromRight (14);
    placerEnTete (*boutonAuto, 196, 196, 32);

    ecran->setBounds (zoneEcran);

    // Width per chip is (774 − 66) / 4 = 177. The 66 px are 18 px on each side plus three gaps of
    // 10, so 18 + 4 × 187 − 10 + 18 = 774.
    const int largeurPuce = (zoneBande.getWidth() - 66) / 4;
    for (int b = 0; b < 4; ++b)
        puces[b]->setBounds (zoneBande.getX() + 18 + b * (largeurPuce + 10), zoneFacade.getY() + 14, largeurPuce, 44);

    for (int b = 0; b < 4; ++b)
    {
        // Every band's controls share the same positions; only the chosen band's set is visible.
        for (int k = 0; k < 5; ++k)
            boutons[b][k]->setBounds (zoneBande.getX() + 14 + 106 * k, zoneFacade.getY() + 76, 106, 128);
        solos[b]->setBounds (zoneBande.getX() + 556, zoneFacade.getY() + 82, 104, 64);
        bypass[b]->setBounds (zoneBande.getX() + 556, zoneFacade.getY() + 152, 104, 64);
    }

    vumetre->setBounds (zoneBande.getX() + 658, zoneFacade.getY() + 72, 112, 158);
    sortie->setBounds (zoneGlobale.getX() + 6, zoneFacade.getY() + 32, 106, 128);
    mix->setBounds (zoneGlobale.getX() + 122, zoneFacade.getY() + 32, 106, 128);
    // Delta is 140 px wide and centred in the global zone.
    delta->setBounds (zoneGlobale.getX() + zoneGlobale.getWidth() / 2 - 70, zoneFacade.getY() + 180, 140, 64);

    if (arrierePlan != nullptr)
    {
        // A radius of half the height gives the pills fully round ends.
        const auto forme = [] (juce::Rectangle<int> r, float rayon)
        {
            return velquor::decor::Forme { (float) r.getX(), (float) r.getY(), (float) r.getWidth(),
                                           (float) r.getHeight(), rayon };
        };
        // The background shapes follow the actual bounds of the panels and header controls, so
        // those controls must be placed before this call.
        arrierePlan->changerFormes ({ forme (zoneEcran, 10.0f),
                                      forme (zoneFacade, 10.0f),
                                      forme (boutonAuto->getBounds(), 7.0f),
                                      forme (piluleZero->getBounds(), piluleZero->getHeight() * 0.5f),
                                      forme (piluleLineaire->getBounds(), piluleLineaire->getHeight() * 0.5f) });
    }
}

//==============================================================================
void MultibandeEditor::paint (juce::Graphics& g)
{
    // The information line is drawn over the kept frame and is not part of it, so it can change
    // without invalidating the frame.
    peindreCadre (g);
    dessinerInfo (g);
}

Calque<5>::Cle MultibandeEditor::cleCadre() const
{
    // The frame changes only with the selected band and the crossovers shown on the band line.
    const auto coupes = multibande::bornerCoupes (processeur.reglagesActuels().coupes, processeur.getSampleRate());
    // The key holds the band, the three crossovers as clamped by `bornerCoupes`, and whether
    // `CLAIR` is in force; a change in any of them changes the key.
    return { (double) bandeChoisie, coupes[0], coupes[1], coupes[2], (double) (paletteActuelle == &CLAIR) };
}

void MultibandeEditor::peindreCadre (juce::Graphics& g)
{
    cadre.dessiner (g, getWidth(), getHeight(), cleCadre(), [this] (juce::Graphics& gc) { dessinerCadre (gc); });
}

void MultibandeEditor::peindreFond (juce::Graphics& g)
{
    // The textured background is drawn only under `CLAIR`; any other palette gets a flat `fond`.
    if (paletteActuelle == &CLAIR && arrierePlan != nullptr)
        arrierePlan->dessiner (g, getWidth(), getHeight());
    else
        g.fillAll (paletteActuelle->fond);
}

void MultibandeEditor::dessinerCadre (juce::Graphics& g)
{
    peindreFond (g);

    // The header and the information line stand on the dark part of the texture.
    const Palette& tete = paletteActuelle == &CLAIR ? SOMBRE : *paletteActuelle;

    // The logo's left edge sits on the header's left edge and is vertically centred in it. With
    // `SOMBRE` as `tete`, `variante` is false.
    multibande::dessinerLogo (g,
                              { (float) zoneEntete.getX(), (float) (zoneEntete.getY() + zoneEntete.getHeight() / 2) },
                              15.0f, tete.logo, 0.0f, tete.claire);

    g.setColour (tete.texteDiscret);
    g.setFont (police (12.0f, false));
    // The subtitle starts 133 px into the header; its width is clamped to zero on a header
    // narrower than that.
    g.drawText ("le compresseur multibande du master et des bus",
                zoneEntete.getX() + 133, zoneEntete.getY(), std::max (0, zoneEntete.getWidth() - 133),
                zoneEntete.getHeight(), juce::Justification::centredLeft, false);

    dessinerFacade (g);
}

void MultibandeEditor::dessinerInfo (juce::Graphics& g) const
{
    if (! g.clipRegionIntersects (ligneInfo))   // the meters' repaints every tick lie elsewhere
        return;

    const Palette& tete = paletteActuelle == &CLAIR ? SOMBRE : *paletteActuelle;
    const double fs = processeur.getSampleRate();
    const int latence = latenceMontree();
    // The latency in samples is converted to ms: 2048 samples at 48000 Hz give "42,7". When the
    // rate is not yet known (0), 85.3 is shown.
    const juce::String nombre = virgule (fs > 0.0 ? latence * 1000.0 / fs : 85.3, 1);
    // The link suffix is added only while `membre.connecte` is set.
    const juce::String lien = processeur.membre.connecte.load() ? utf8 (" \xc2\xb7 reli\xc3\xa9 \xc3\xa0 Elvorane")
                                                                 : juce::String();
    const auto policeInfo = police (11.0f, false);
    g.setFont (policeInfo);
    g.setColour (tete.texteDiscret);

    // With no Auto message, the line shows the band count, the phase mode and the link, shrunk to
    // fit if needed.
    if (messageAuto.isEmpty())
    {
        const juce::String mode = latence <= 0
                                      ? utf8 ("Zero Latency \xc2\xb7 aucune latence")
                                      : "Linear Phase " + utf8 ("\xc2\xb7 latence ") + nombre
                                            + utf8 (" ms (compens\xc3\xa9" "e par le logiciel)");
        g.drawFittedText (utf8 ("4 bandes, chacune son compresseur \xc2\xb7 ") + mode + lien, ligneInfo,
                          juce::Justification::centredLeft, 1, 0.85f);
        return;
    }

    // With a message, the short latency text is right-aligned and the message takes what is left
    // on the left.
    const juce::String court = (latence <= 0 ? juce::String ("aucune latence") : "latence " + nombre + " ms") + lien;
    // The measured width is padded by 4 px and clamped to the line width.
    const int largeurCourt = std::min (juce::roundToInt (largeurTexte (policeInfo, court)) + 4, ligneInfo.getWidth());
    g.drawText (court, ligneInfo.getRight() - largeurCourt, ligneInfo.getY(), largeurCourt, ligneInfo.getHeight(),
                juce::Justification::centredRight, false);

    int reste = ligneInfo.getWidth() - largeurCourt;
    // A 16 px gap is kept before the short text, or whatever remains if less.
    reste -= std::min (16, reste);
    int x = ligneInfo.getX();

    // Unless the Auto state is `echec`, an accent "AUTO" tag comes first and the message is bold.
    // On failure, the message is drawn in `ambre` with no tag.
    if (processeur.reglageAuto.etat.load() != velquor::autoreglage::Auto::echec)
    {
        const auto policeTag = policeLegende (10.5f);
        const juce::String tag ("AUTO  ");
        const int largeurTag = std::min (juce::roundToInt (largeurTexte (policeTag, tag)) + 2, reste);
        g.setColour (tete.accent);
        g.setFont (policeTag);
        g.drawText (tag, x, ligneInfo.getY(), largeurTag, ligneInfo.getHeight(), juce::Justification::centredLeft,
                    false);
        x += largeurTag;
        reste -= largeurTag;
        g.setColour (tete.texte);
        g.setFont (police (11.5f, true));
    }
    else
    {
        g.setColour (tete.ambre);
        g.setFont (police (11.5f, false));
    }

    // The message stays on one line and may shrink to 75 % horizontally before it is truncated.
    g.drawFittedText (messageAuto, x, ligneInfo.getY(), reste, ligneInfo.getHeight(),
                      juce::Justification::centredLeft, 1, 0.75f);
}

int MultibandeEditor::latenceMontree() const
{
    // The latency is non-zero only when the phase parameter is present and above 0.5 (linear);
    // otherwise the info line reads as zero latency.
    return processeur.phase != nullptr && processeur.phase->load() > 0.5f ? processeur.moteur.lineaire.latence : 0;
}

std::array<double, 3> MultibandeEditor::cleInfo() const
{
    // The key holds everything the info line shows that can change without notice: latency, sample
    // rate and the failure flag. The timer compares it on every tick.
    return { (double) latenceMontree(), processeur.getSampleRate(),
             (double) (processeur.reglageAuto.etat.load() == velquor::autoreglage::Auto::echec) };
}

void MultibandeEditor::dessinerFacade (juce::Graphics& g) const
{
    const Palette& pal = *paletteActuelle;
    const auto panneau = zoneFacade.toFloat();

    g.setGradientFill (juce::ColourGradient (pal.facadeHaut, panneau.getX(), panneau.getY(), pal.facadeBas,
                                             panneau.getX(), panneau.getBottom(), false));
    g.fillRoundedRectangle (panneau, 10.0f);

    // Glow of the selected band behind its controls.
    {
        juce::Graphics::ScopedSaveState etat (g);
        g.reduceClipRegion (zoneBande);
        // The glow is centred 60 px left of the band area's middle and 150 px below the facade
        // top. Its radial gradient fades out at 360 px inside a 720 × 300 ellipse, and the clip
        // confines it to `zoneBande`.
        const juce::Point<float> c ((float) (zoneBande.getX() + zoneBande.getWidth() / 2 - 60),
                                    (float) (zoneFacade.getY() + 150));
        const auto teinte = pal.bandes[bandeChoisie];
        g.setGradientFill (juce::ColourGradient (teinte.withAlpha ((juce::uint8) 0x0f), c,
                                                 teinte.withAlpha ((juce::uint8) 0), c.translated (360.0f, 0.0f),
                                                 true));
        g.fillEllipse (c.x - 360.0f, c.y - 150.0f, 720.0f, 300.0f);
    }

    g.setColour (pal.bordure);
    // The outline is inset half a pixel so the 1-pixel stroke lies inside the panel; the sizes are
    // clamped at zero.
    g.drawRoundedRectangle (panneau.getX() + 0.5f, panneau.getY() + 0.5f, std::max (0.0f, panneau.getWidth() - 1.0f),
                            std::max (0.0f, panneau.getHeight() - 1.0f), 10.0f, 1.0f);

    const int haut = zoneFacade.getY();
    const int bas = zoneFacade.getBottom();
    const int gauche = zoneFacade.getX();
    const int droite = zoneFacade.getRight();
    // The helpers draw nothing when `debut >= fin`, which is the case for too short a panel once
    // the 20 or 24 px insets are taken.
    const auto horizontale = [&g] (juce::Colour c, int y, int debut, int fin)
    {
        if (debut < fin)
        {
            g.setColour (c);
            g.fillRect (debut, y, fin - debut, 1);
        }
    };
    const auto verticale = [&g] (juce::Colour c, int x, int debut, int fin)
    {
        if (debut < fin)
        {
            g.setColour (c);
            g.fillRect (x, debut, 1, fin - debut);
        }
    };

    horizontale (pal.reflet.withAlpha ((juce::uint8) 0x0f), haut + 1, gauche + 10, droite - 10);

    const int xSeparation = zoneGlobale.getX();
    // A dark separator with a light line beside it marks the boundary of the global zone, inset 20
    // px from the top and bottom.
    verticale (pal.separateur.withAlpha ((juce::uint8) 0x8c), xSeparation, haut + 20, bas - 20);
    verticale (pal.reflet.withAlpha ((juce::uint8) 0x0d), xSeparation + 1, haut + 20, bas - 20);

    horizontale (pal.separateur.withAlpha ((juce::uint8) 0x73), haut + 68, gauche + 24, xSeparation - 24);
    horizontale (pal.reflet.withAlpha ((juce::uint8) 0x0d), haut + 69, gauche + 24, xSeparation - 24);

    g.setColour (pal.texteDiscret);
    g.setFont (policeLegende (9.5f));
    g.drawText ("TOUTES LES BANDES", zoneGlobale.getX(), haut + 12, zoneGlobale.getWidth(), 14,
                juce::Justification::centred, true);

    // Band line: name, range, role and peak-hold time of the selected band.
    const int b = bandeChoisie;
    const auto reglages = processeur.reglagesActuels();
    const auto coupes = multibande::bornerCoupes (reglages.coupes, processeur.getSampleRate());
    // The lowest band starts at 20 Hz and the highest ends at 20000 Hz; the others run between
    // clamped crossovers. For b = 1 the range is `coupes[0]` to `coupes[1]`.
    const double debutBande = b == 0 ? 20.0 : coupes[(size_t) b - 1];
    const double finBande = b == 3 ? 20000.0 : coupes[(size_t) b];
    // `dureeMaintien` returns seconds; the line shows milliseconds.
    const double tenue = 1000.0 * multibande::dureeMaintien (b, debutBande);

    const auto policeNom = policeLegende (10.0f);
    // The two trailing spaces are kept by `largeurTexte`, which gives the gap before the range
    // text.
    const juce::String nom = juce::String (multibande::ids::NOMS_COURTS[b]) + "  ";
    const int largeurNom = std::min (juce::roundToInt (largeurTexte (policeNom, nom)) + 2, ligneBande.getWidth());
    g.setColour (pal.bandes[b]);
    g.setFont (policeNom);
    g.drawText (nom, ligneBande.getX(), ligneBande.getY(), largeurNom, ligneBande.getHeight(),
                juce::Justification::centredLeft, false);

    const juce::String fin = b == 0 ? utf8 (" ms : le grave ne \xc2\xab respire \xc2\xbb pas sur les notes")
                                    : juce::String (" ms");
    const juce::String reste = "de " + hertz (debutBande) + utf8 (" \xc3\xa0 ") + hertz (finBande) + utf8 (" \xe2\x80\x94 ")
                               + utf8 (ROLES[b]) + utf8 (" \xc2\xb7 cr\xc3\xaate tenue sur ")
                               + virgule (tenue, tenue < 9.95 ? 1 : 0) + fin;
    g.setColour (pal.texteDiscret);
    g.setFont (police (11.0f, false));
    g.drawFittedText (reste, ligneBande.getX() + largeurNom, ligneBande.getY(), ligneBande.getWidth() - largeurNom,
                      ligneBande.getHeight(), juce::Justification::centredLeft, 1, 0.85f);
}

void MultibandeEditor::timerCallback()
{
    // `zonesTic` is cleared at the start of each tick, so between ticks it holds exactly the zones
    // of the last tick.
    zonesTic.clear();

    // 1. The system appearance, about once a second (the follower calls back only on a change).
    if (tics++ >= 29)
    {
        tics = 0;
        suivi.darkModeSettingChanged();
    }

    // 2. The information line: the link state, and the latency or the Auto's failure, which
    // a prepare at another rate or the controller may change without a word to the editor.
    const auto info = cleInfo();
    if (processeur.membre.connecte.load() != relie || info != infoVue)
    {
        // The link state and the key are stored so the line is repainted only on a change.
        relie = processeur.membre.connecte.load();
        infoVue = info;
        demander (ligneInfo);
    }

    // 3. Band meters: instant rise, falls of 0.4 dB (reduction) and 1 dB (level) per tick.
    for (int b = 0; b < 4; ++b)
    {
        // `exchange` takes the value the processor has left since the last tick and resets it to
        // zero, so each peak is shown once.
        const float g = processeur.reductionAffichage[b].exchange (0.0f);
        const float l = processeur.niveauAffichage[b].exchange (0.0f);

        const float r = affichage.reduction[b];
        // The reduction rises at once and falls 0.4 dB per tick: shown 6.0 with a new 2.0 gives
        // 5.6, and a new 7.0 gives 7.0. Values below 0.05 snap to 0, which `reductionTexte` also
        // reads as "0,0 dB".
        float r2 = std::max (r - 0.4f, g);
        if (r2 < 0.05f)
            r2 = 0.0f;

        const float n = affichage.niveau[b];
        // A linear level of 0.000001 (−120 dB) or less is treated as −150 dB, which also keeps
        // `log10` away from zero.
        const float d = l > 0.000001f ? 20.0f * std::log10 (l) : -150.0f;
        // The level falls 1 dB per tick: shown −10 with a new −30 gives −11.
        const float n2 = std::max (n - 1.0f, d);

        affichage.reduction[b] = r2;
        affichage.niveau[b] = n2;
    }

    // One snapshot of the settings for the display, the chips and the band line.
    const auto reglages = processeur.reglagesActuels();
    const auto coupes = multibande::bornerCoupes (reglages.coupes, processeur.getSampleRate());

    // The band line shows the selected band's range: a crossover moved from anywhere (a
    // handle, the host, the Auto, the leader) repaints it.
    if (coupes != coupesLigne)
    {
        coupesLigne = coupes;
        demander (ligneBande);
    }

    // 4, 5. The display: did what it shows change, and the spectrum of the new audio.
    for (const auto& zone : ecran->avancer (reglages))
        noter (*ecran, zone);

    // 6. The chips and the meter, each where what it shows changed.
    for (auto& puce : puces)
        for (const auto& zone : puce->avancer (reglages, coupes))
            noter (*puce, zone);
    // The meter reports a single rectangle, which may be empty.
    noter (*vumetre, vumetre->avancer (reglages));

    // 7.
    if (boutonAuto->majEtat())
        noter (*boutonAuto, boutonAuto->getLocalBounds());

    // 8. The Auto status text, copied under the controller's lock, compared outside it.
    juce::String message;
    {
        // The lock is held only for the copy; the comparison and the repaint happen after it is
        // released.
        const std::lock_guard<std::mutex> verrou (processeur.reglageAuto.verrou);
        message = processeur.reglageAuto.message;
    }
    if (message != messageAuto)
    {
        messageAuto = message;
        demander (ligneInfo);
    }
}
