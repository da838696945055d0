// The spectrum display: its handle hit test, dragging and resetting the
// crossovers, choosing a band by clicking in it, and what it paints.

#include "editor/Ecran.h"
#include "editor/Palette.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "Essais.h"
#include "EssaiWidgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
struct EcranOuvert : ::testing::Test
{
    MultibandeProcessor processeur;
    MultibandeEditor* editeur = nullptr;
    MultibandeEditor::Ecran* ecran = nullptr;
    essai::Gestes gestes { processeur };

    // The plot of the editor's layout: (46, 34, 918, 238) inside the display.
    static constexpr float PX = 46.0f, PY = 34.0f, PW = 918.0f, PH = 238.0f;

    void SetUp() override
    {
        editeur = dynamic_cast<MultibandeEditor*> (processeur.createEditorIfNeeded());
        ASSERT_NE (editeur, nullptr);
        ecran = editeur->ecran.get();
    }

    void TearDown() override { fermer(); }

    void fermer()
    {
        if (editeur == nullptr)
            return;
        processeur.editorBeingDeleted (editeur);
        delete editeur;
        editeur = nullptr;
        ecran = nullptr;
    }

    static float x (double f) { return PX + PW * (float) std::log (f / 20.0) / 6.9077554f; }

    float valeur (const char* id) const
    {
        auto* p = processeur.parametres.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void poser (const char* id, float v) { essais::regler (processeur, id, v); }

    void coupes (float a, float b, float c)
    {
        poser ("coupe1", a);
        poser ("coupe2", b);
        poser ("coupe3", c);
    }

    juce::MouseEvent souris (float px, float py, int clics = 1) const { return essai::souris (*ecran, { px, py }, { px, py }, clics); }

    juce::Image image() const { return ecran->createComponentSnapshot (ecran->getLocalBounds(), true, 1.0f); }
};

/** Largest per-channel difference between two colours. */
int ecart (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace

TEST_F (EcranOuvert, OccupeLaZoneDuHautAvecUneColonneParPixel)
{
    EXPECT_EQ (ecran->getBounds(), juce::Rectangle<int> (16, 56, 1008, 296));
    EXPECT_EQ (ecran->zoneTrace, juce::Rectangle<float> (PX, PY, PW, PH));
    ASSERT_EQ (ecran->niveauxSpectre.size(), 918u);
    for (float v : ecran->niveauxSpectre)
        ASSERT_EQ (v, -96.0f);
    EXPECT_EQ (ecran->hann.size(), 4096u);
    EXPECT_FLOAT_EQ (ecran->hann[2047], 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * 2047.0f / 4095.0f));
    EXPECT_EQ (ecran->tamponFft.size(), 8192u);
    EXPECT_TRUE (ecran->getTooltip().startsWith ("Le spectre de ce qui sort"));
}

TEST_F (EcranOuvert, TrouveLaPoigneeSousLaSouris)
{
    const float x0 = x (120), x2 = x (5000), pilule = PY + PH - 16.0f;
    struct Cas { float px, py; int attendu; };
    const Cas cas[] = {
        { x0 - 5.0f, 150.0f, 0 },          // near the dashed line
        { x0 - 9.0f, 150.0f, -1 },         // 9 px away: no longer
        { x0 + 33.9f, pilule, 0 },         // right edge of the pill's box
        { x0 + 34.0f, pilule, -1 },
        { x0 + 20.0f, pilule - 11.5f, 0 }, // top edge of the box, included
        { x0 + 20.0f, pilule + 11.5f, -1 }, // bottom edge, excluded
        { x0, PY - 1.0f, -1 },             // above the plot, away from the pills
        { x2 + 4.0f, PY + PH, 2 },         // the line band includes the plot's bottom edge
        { -1.0f, 150.0f, -1 },
    };
    for (const auto& c : cas)
        EXPECT_EQ (ecran->coupureSous ({ c.px, c.py }), c.attendu) << c.px << ", " << c.py;
}

TEST_F (EcranOuvert, LevePiluleQuiChevaucheLaPrecedente)
{
    const float bas = PY + PH - 16.0f, haut = bas - 23.0f;

    // 100 and 130 Hz: the second is pushed to 150 Hz, 54 px away, and its pill goes up.
    coupes (100.0f, 130.0f, 225.0f);
    EXPECT_EQ (ecran->coupureSous ({ x (150) + 25.0f, haut }), 1);
    EXPECT_EQ (ecran->coupureSous ({ x (225) + 25.0f, bas }), 2);   // the third stays down
    EXPECT_EQ (ecran->coupureSous ({ x (100) + 25.0f, bas }), 0);

    // The first two far apart: the third, close to the second, goes up.
    coupes (120.0f, 800.0f, 1200.0f);
    EXPECT_EQ (ecran->coupureSous ({ x (1200) + 25.0f, haut }), 2);
    EXPECT_EQ (ecran->coupureSous ({ x (1200) + 25.0f, bas }), -1);
    EXPECT_EQ (ecran->coupureSous ({ x (800) + 25.0f, bas }), 1);
}

TEST_F (EcranOuvert, GlisserUneCoupureResteEntreSesVoisines)
{
    ecran->mouseDown (souris (x (120), 150.0f));
    EXPECT_EQ (ecran->coupureSaisie, 0);
    EXPECT_EQ (gestes.debuts, 1);

    ecran->mouseDrag (souris (0.0f, 10.0f));
    EXPECT_EQ (valeur ("coupe1"), 30.0f);
    ecran->mouseDrag (souris (700.0f, 150.0f));
    EXPECT_EQ (valeur ("coupe1"), 533.0f);   // 800 / 1.5, whole Hz
    ecran->mouseDrag (souris (x (250), 400.0f));
    EXPECT_NEAR (valeur ("coupe1"), 250.0f, 1.0f);

    ecran->mouseUp (souris (x (250), 150.0f));
    EXPECT_EQ (ecran->coupureSaisie, -1);
    EXPECT_EQ (gestes.fins, 1);
    EXPECT_EQ (editeur->bandeChoisie, 0);   // grabbing a handle selects nothing

    // A drag that no mouse-down started changes nothing.
    ecran->mouseDrag (souris (0.0f, 150.0f));
    EXPECT_NEAR (valeur ("coupe1"), 250.0f, 1.0f);
}

TEST_F (EcranOuvert, LaCoupureDuHautSArreteSousLaMoitieDeLaFrequence)
{
    const std::pair<double, float> cas[] = { { 44100.0, 16000.0f }, { 32000.0, 14400.0f }, { 0.0, 16000.0f } };
    for (const auto& [fs, plafond] : cas)
    {
        processeur.setRateAndBufferSizeDetails (fs, 512);
        poser ("coupe3", 5000.0f);
        ecran->mouseDown (souris (x (5000), 150.0f));
        ecran->mouseDrag (souris (1007.0f, 150.0f));
        ecran->mouseUp (souris (1007.0f, 150.0f));
        EXPECT_EQ (valeur ("coupe3"), plafond) << fs;
    }
}

TEST_F (EcranOuvert, DoubleClicRemetLaCoupureDeDepartEnUnGeste)
{
    poser ("coupe2", 1000.0f);
    ecran->mouseDoubleClick (souris (x (1000), 150.0f, 2));
    EXPECT_EQ (valeur ("coupe2"), 800.0f);
    EXPECT_EQ (gestes.debuts, 1);
    EXPECT_EQ (gestes.fins, 1);

    ecran->mouseDoubleClick (souris (x (800), 150.0f, 2));
    EXPECT_EQ (gestes.debuts, 1);   // already there: no gesture at all

    ecran->mouseDoubleClick (souris (x (300), 150.0f, 2));   // not on a handle
    EXPECT_EQ (gestes.debuts, 1);
}

TEST_F (EcranOuvert, ChaquePoigneeRegleLaCoupureQuElleMontre)
{
    // A host's generic controls can leave the raw crossovers in any order; handle k shows
    // the k-th after sorting, and its drags and double-clicks act on that parameter.
    const float pilule = PY + PH - 16.0f;
    struct Cas { float a, b, c; int poignee; const char* id; float montree, vers; };
    const Cas cas[] = {
        { 5000.0f, 800.0f, 120.0f, 0, "coupe3", 120.0f, 150.0f },
        { 5000.0f, 800.0f, 120.0f, 1, "coupe2", 800.0f, 1000.0f },
        { 5000.0f, 800.0f, 120.0f, 2, "coupe1", 5000.0f, 7000.0f },
        { 800.0f, 120.0f, 5000.0f, 0, "coupe2", 120.0f, 60.0f },
        { 120.0f, 800.0f, 5000.0f, 1, "coupe2", 800.0f, 600.0f },   // in order: as before
    };
    for (const auto& c : cas)
    {
        coupes (c.a, c.b, c.c);
        ecran->mouseDown (souris (x (c.montree), pilule));
        for (const float f : { (c.montree + c.vers) / 2.0f, c.vers })
        {
            ecran->mouseDrag (souris (x (f), pilule));
            EXPECT_NEAR (valeur (c.id), f, 1.0f) << c.id << " " << f;
            EXPECT_EQ (ecran->coupureSous ({ x (f), pilule }), c.poignee) << "the handle follows the mouse";
        }
        ecran->mouseUp (souris (x (c.vers), pilule));
        float autres = 0.0f;
        for (const char* id : { "coupe1", "coupe2", "coupe3" })
            if (juce::String (id) != c.id)
                autres += valeur (id);
        EXPECT_EQ (autres, c.a + c.b + c.c - c.montree) << "only " << c.id << " moves";

        // A double-click puts the handle back at its own starting place, through the same parameter.
        ecran->mouseDoubleClick (souris (x (c.vers), pilule, 2));
        EXPECT_EQ (valeur (c.id), multibande::COUPES_DEFAUT[c.poignee]) << c.id;
    }
    EXPECT_EQ (gestes.debuts, gestes.fins);
}

TEST_F (EcranOuvert, FermerPendantUnGlissementTermineLeGeste)
{
    coupes (5000.0f, 800.0f, 120.0f);
    ecran->mouseDown (souris (x (120), 150.0f));
    ecran->mouseDrag (souris (x (200), 150.0f));
    ASSERT_EQ (gestes.debuts, 1);
    EXPECT_EQ (gestes.fins, 0);

    fermer();   // the host closes the window mid-drag
    EXPECT_EQ (gestes.fins, 1);
}

TEST_F (EcranOuvert, LeSurvolSuitUnePoigneeQuiSEnVa)
{
    poser ("coupe2", 2000.0f);
    ecran->mouseMove (souris (x (2000), 150.0f));
    EXPECT_EQ (ecran->coupureSurvolee, 1);

    ecran->mouseDoubleClick (souris (x (2000), 150.0f, 2));   // the handle goes back to 800 Hz
    EXPECT_EQ (ecran->coupureSurvolee, -1);
    EXPECT_TRUE (ecran->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (BandesDuTrace, ChaqueColonneAppartientAUneSeuleBande)
{
    const auto p = ecran::zoneTrace (1008.0f, 296.0f);
    const std::array<double, 3> cas[] = {
        { 120.0, 800.0, 5000.0 },
        { 1567.0, 3469.0, 8023.0 },   // left a white slit at column 842 when x and width were rounded apart
        { 30.0, 45.0, 67.5 },
        { 7111.0, 10667.0, 16000.0 },
        { 33.3, 211.7, 1234.5 },
    };
    for (const auto& coupes : cas)
    {
        const auto e = ecran::bords (p, multibande::bornerCoupes (coupes.data(), 48000.0));
        for (int colonne = (int) p.getX(); colonne < (int) p.getRight(); ++colonne)
        {
            int bandes = 0;
            for (int b = 0; b < 4; ++b)
                bandes += ecran::bandeEntiere (p, e, b).contains (colonne, (int) p.getCentreY()) ? 1 : 0;
            ASSERT_EQ (bandes, 1) << "column " << colonne << " with " << coupes[0] << " / " << coupes[1] << " / " << coupes[2];
        }
    }
}

TEST_F (EcranOuvert, UnClicDansLeTraceChoisitLaBandeSousLaSouris)
{
    ecran->mouseDown (souris (x (500), 150.0f));
    ecran->mouseUp (souris (x (500), 150.0f));
    EXPECT_EQ (editeur->bandeChoisie, 1);

    ecran->mouseDown (souris (x (12000), 100.0f));
    EXPECT_EQ (editeur->bandeChoisie, 3);
    ecran->mouseDown (souris (30.0f, 150.0f));   // left margin
    EXPECT_EQ (editeur->bandeChoisie, 3);
    ecran->mouseDown (souris (x (60), PY + PH + 5.0f));   // under the plot, away from the pills
    EXPECT_EQ (editeur->bandeChoisie, 3);
    EXPECT_EQ (gestes.debuts, 0);
}

TEST_F (EcranOuvert, SurvolAllumeLaPoignee)
{
    const int px = (int) x (120) - 26, py = (int) (PY + PH - 16.0f);
    const auto eteinte = image().getPixelAt (px, py);

    ecran->mouseMove (souris (x (120), 150.0f));
    EXPECT_EQ (ecran->coupureSurvolee, 0);
    EXPECT_EQ (image().getPixelAt (px, py), identite::champagneNuit);
    EXPECT_GT (ecart (eteinte, identite::champagneNuit), 100);

    ecran->mouseExit (souris (-5.0f, -5.0f));
    EXPECT_EQ (ecran->coupureSurvolee, -1);
    EXPECT_EQ (image().getPixelAt (px, py), eteinte);
}

TEST_F (EcranOuvert, LesReponsesSontGardeesTantQueLesCoupuresNeBougentPas)
{
    image();
    ASSERT_EQ (ecran->cleColonnes, 918);
    for (const auto& r : ecran->reponses)
        ASSERT_EQ (r.size(), 918u);
    EXPECT_EQ (ecran->clePhase, 0);
    EXPECT_EQ (ecran->cleFrequence, 48000.0);
    EXPECT_EQ (ecran->cleCoupes[2], 5000.0);

    // The four bands sum to the crossover network: flat in the middle of the axis.
    const auto i = (size_t) (x (1000) - PX);
    const auto somme = ecran->reponses[0][i] + ecran->reponses[1][i] + ecran->reponses[2][i] + ecran->reponses[3][i];
    EXPECT_NEAR (std::abs (somme), 1.0, 1e-6);

    const std::complex<double> marque (7.0, 7.0);
    ecran->reponses[0][0] = marque;
    poser ("gain2", 6.0f);
    poser ("mix", 50.0f);
    poser ("solo3", 1.0f);
    image();
    EXPECT_EQ (ecran->reponses[0][0], marque);

    poser ("phase", 1.0f);
    image();
    EXPECT_NE (ecran->reponses[0][0], marque);
    EXPECT_EQ (ecran->clePhase, 1);

    ecran->reponses[0][0] = marque;
    poser ("coupe1", 130.0f);
    image();
    EXPECT_NE (ecran->reponses[0][0], marque);
    EXPECT_EQ (ecran->cleCoupes[0], 130.0);

    ecran->resized();
    EXPECT_EQ (ecran->cleColonnes, -1);
}

TEST_F (EcranOuvert, LaCourbeMonteDuGainDeLaBande)
{
    // Just above the 0 dB line, in the middle of band 2's zone, below its header.
    const int px = (int) x (2600), py = (int) (PY + 0.25f * PH) - 8;
    const auto plat = image().getPixelAt (px, py);
    EXPECT_LT (ecart (plat, juce::Colours::white), 12);

    poser ("gain3", 6.0f);
    const auto levee = image().getPixelAt (px, py);
    EXPECT_GT (levee.getGreen() - levee.getRed(), 25);

    // The same band, compressed by as much as its gain: flat again.
    const_cast<MultibandeEditor::Affichage&> (ecran->affichage).reduction[2] = 6.0f;
    EXPECT_LT (ecart (image().getPixelAt (px, py), plat), 4);

    // Bypassed, it weighs 1 whatever its gain and reduction.
    const_cast<MultibandeEditor::Affichage&> (ecran->affichage).reduction[2] = 0.0f;
    poser ("bypass3", 1.0f);
    EXPECT_LT (ecart (image().getPixelAt (px, py), plat), 4);
}

TEST_F (EcranOuvert, BandeauDeltaEtInvitationAJouer)
{
    // The banner's box, above its text, in the middle of the plot.
    const int bx = (int) (PX + PW / 2.0f), by = (int) (PY + PH / 2.0f) - 10;
    EXPECT_GT (ecart (image().getPixelAt (bx, by), identite::champagneNuit), 100);
    poser ("delta", 1.0f);
    EXPECT_LT (ecart (image().getPixelAt (bx, by), identite::champagneNuit), 20);

    // The idle hint's outline, below the middle; any column above −90 dB hides it.
    const int hx = (int) (PX + PW / 2.0f), hy = (int) (PY + 0.62f * PH - 15.0f + 0.5f);
    const auto avecInvitation = image().getPixelAt (hx, hy);
    EXPECT_LT (ecart (avecInvitation, CLAIR.contour), 40);
    ecran->niveauxSpectre[3] = -89.0f;
    EXPECT_GT (ecart (image().getPixelAt (hx, hy), avecInvitation), 20);
}

TEST (TraceGardee, CeQuUnTicRepeintMontreLaMemeImageQuUnePeintureEntiere)
{
    // The display keeps its frame and, while only the audio moves, repaints it where it
    // changed. A window image repainted only where each tick asked (cleared, then painted
    // through that clip) must match a display painted whole from the same state, pixel for
    // pixel, at 1x and 2x, through music, silence, changes of every kind, and slow falls
    // beside steep peaks (where a moved point tilts the stroke of an unmoved neighbour).
    for (const float echelle : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (echelle);
        MultibandeProcessor p;
        std::unique_ptr<MultibandeEditor> editeur (dynamic_cast<MultibandeEditor*> (p.createEditorIfNeeded()));
        auto& ecran = *editeur->ecran;
        MultibandeEditor temoin (p);

        juce::Image suivie (juce::Image::ARGB, juce::roundToInt ((float) ecran.getWidth() * echelle),
                            juce::roundToInt ((float) ecran.getHeight() * echelle), true);
        const auto peindre = [&] (const juce::RectangleList<int>& zones) { essai::repeindre (suivie, ecran, echelle, zones); };
        peindre (ecran.getLocalBounds());

        juce::Random aleas (7);
        int position = 0;
        const auto ecrire = [&] (auto&& echantillon)
        {
            essai::ecrireAnneau (p, position, 1584, echantillon);   // one tick of new samples
            position += 1584;
        };
        const auto musique = [&] (float niveau)
        {
            // A few partials of random pitch and level over noise.
            double frequences[4], amplitudes[4];
            for (int k = 0; k < 4; ++k)
            {
                frequences[k] = 30.0 * std::pow (600.0, aleas.nextDouble());
                amplitudes[k] = niveau * aleas.nextDouble();
            }
            ecrire ([&] (int i)
            {
                double v = niveau * 0.02 * (aleas.nextDouble() - 0.5);
                for (int k = 0; k < 4; ++k)
                    v += amplitudes[k] * std::sin (2.0 * juce::MathConstants<double>::pi * frequences[k] * (position + i) / 48000.0);
                return v;
            });
            for (auto& r : editeur->affichage.reduction)
                r = std::max (0.0f, r + (float) (aleas.nextDouble() * 3.0 - 1.4));
        };

        // Tones whose periods divide a tick's 1584 samples analyse the same on every tick: a peak
        // played once beside them then falls 1.2 dB a tick next to their still, steep flanks.
        const auto tons = [&] (std::initializer_list<int> harmoniques)
        {
            ecrire ([&] (int i)
            {
                double v = 0.0;
                for (const int k : harmoniques)
                    v += 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * k * (position + i) / 1584.0);
                return v;
            });
            editeur->affichage.reduction[2] = std::max (0.0f, editeur->affichage.reduction[2] - 0.4f);
        };
        const auto tenus = { 33, 99, 165, 330 };   // 1, 3, 5 and 10 kHz

        struct Pas { const char* quoi; std::function<void()> faire; int fois; bool entier; };
        const Pas pas[] = {
            { "musique", [&] { musique (0.5f); }, 3, false },
            { "coupures serrees", [&] { essais::regler (p, "coupe1", 150.0f); essais::regler (p, "coupe2", 175.0f); essais::regler (p, "coupe3", 205.0f); }, 1, false },
            { "musique", [&] { musique (0.3f); }, 3, false },
            { "survol", [&] { ecran.mouseMove (essai::souris (ecran, { ecran::abscisse (ecran.zoneTrace, 175.0), ecran.zoneTrace.getBottom() - 39.0f })); }, 1, true },
            { "musique", [&] { musique (0.8f); }, 3, false },
            { "coupures larges", [&] { essais::regler (p, "coupe1", 90.0f); essais::regler (p, "coupe2", 2500.0f); essais::regler (p, "coupe3", 14000.0f); }, 1, false },
            { "musique", [&] { musique (0.6f); }, 3, false },
            { "solo", [&] { essais::regler (p, "solo2", 1.0f); }, 1, false },
            { "musique", [&] { musique (0.6f); }, 3, false },
            { "sans solo, gain", [&] { essais::regler (p, "solo2", 0.0f); essais::regler (p, "gain4", 5.0f); }, 1, false },
            { "musique", [&] { musique (1.0f); }, 3, false },
            { "delta", [&] { essais::regler (p, "delta", 1.0f); }, 1, false },
            { "musique", [&] { musique (0.4f); }, 3, false },
            { "sans delta, bypass", [&] { essais::regler (p, "delta", 0.0f); essais::regler (p, "bypass1", 1.0f); }, 1, false },
            { "musique", [&] { musique (0.7f); }, 3, false },
            { "silence", [&] { musique (0.0f); }, 1, false },
            { "musique", [&] { musique (0.9f); }, 3, false },
            { "pics", [&] { tons ({ 33, 36, 99, 105, 165, 173, 330, 340 }); editeur->affichage.reduction[2] = 9.0f; }, 1, false },
            { "chute lente", [&] { tons (tenus); }, 40, false },
        };
        for (const auto& etape : pas)
        {
            for (int r = 0; r < etape.fois; ++r)
            {
                SCOPED_TRACE (juce::String (etape.quoi) + " " + juce::String (r));
                etape.faire();
                juce::RectangleList<int> zones;
                for (const auto& zone : ecran.avancer (p.reglagesActuels()))
                    zones.add (zone);
                if (etape.entier)
                    zones = ecran.getLocalBounds();   // a repaint of its own, outside the tick
                peindre (zones);

                auto& t = *temoin.ecran;
                t.resized();   // painted whole
                t.niveauxSpectre = ecran.niveauxSpectre;
                temoin.affichage = editeur->affichage;
                t.coupureSurvolee = ecran.coupureSurvolee;
                const auto attendue = t.createComponentSnapshot (t.getLocalBounds(), true, echelle);
                const auto differents = essai::comparer (suivie, attendue);
                ASSERT_EQ (differents.nombre, 0) << "in " << differents.zone.toString();
            }
        }
        p.editorBeingDeleted (editeur.get());
    }
}
