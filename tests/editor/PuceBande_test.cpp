// The band chip and the level meter: range text, reduction bars, badge, threshold marker, click.

#include "editor/PuceBande.h"

#include "EssaiWidgets.h"

#include <functional>

namespace
{
struct Puce : essai::AvecProcesseur
{
    MultibandeEditor::Affichage affichage;
};

// Fixture that adds a shared display state to the processor fixture; `affichage.reduction` and
// `affichage.niveau` are indexed from 0, while parameter names such as "bypass2" or "seuil3" count
// bands from 1, so band index 1 pairs with "bypass2".
TEST_F (Puce, GammeDeFrequencesApresLaRegleDesCoupes)
{
    const char* const TIRET = " \xe2\x80\x93 ";
    struct Cas
    {
        float c1, c2, c3;
        int bande;
        const char* texte;
    };
    // The cuts are sorted before ranges are derived, and each cut is kept at least 1.5 times the
    // one below: 100 and 110 become 100 and 150, so band 1 spans 100 to 150 Hz and band 2 starts
    // at 150 Hz. The lowest band always starts at 20 Hz and the highest ends at 20 kHz.
    const Cas cas[] = {
        { 120.0f, 800.0f, 5000.0f, 0, "20 Hz|120 Hz" },
        { 120.0f, 800.0f, 5000.0f, 3, "5,0 kHz|20 kHz" },
        { 5000.0f, 120.0f, 800.0f, 1, "120 Hz|800 Hz" },      // sorted
        { 100.0f, 110.0f, 5000.0f, 1, "100 Hz|150 Hz" },      // at least 1.5 apart
        { 100.0f, 110.0f, 5000.0f, 2, "150 Hz|5,0 kHz" },
    };
    for (const auto& c : cas)
    {
        poser ("coupe1", c.c1);
        poser ("coupe2", c.c2);
        poser ("coupe3", c.c3);
        // A fresh chip is built for each case, so the range text comes from the parameters set
        // just above and not from any earlier state.
        MultibandeEditor::PuceBande puce (processeur, affichage, c.bande);
        // The table writes '|' where the chip puts the separator TIRET, which keeps the expected
        // strings readable.
        EXPECT_EQ (puce.texteGamme(), juce::String::fromUTF8 (c.texte).replace ("|", juce::String::fromUTF8 (TIRET)));
    }
}

TEST_F (Puce, BarreDeReductionEtBadge)
{
    // Chip 177 x 44: the bar's row is 38, from x = 10.5 (full at 12 dB, 156 px wide).
    struct Cas
    {
        float reduction;
        bool bypass, solo;
        int finBarre;   // last x expected in the band colour, or -1
    };
    // 6 dB is half of 12, so about 78 px from 10.5, ending near 88.5; x = 86 must still be in the
    // band colour and x = 90 must be the track. 30 dB is clamped to the full 12 dB bar. 0.05 dB
    // draws no bar, and a bypassed band draws none even at 6 dB.
    const Cas cas[] = { { 0.0f, false, false, -1 }, { 0.05f, false, false, -1 }, { 6.0f, false, false, 86 },
                        { 12.0f, false, true, 164 }, { 30.0f, false, false, 164 }, { 6.0f, true, true, -1 } };
    for (const auto& c : cas)
    {
        // The trace labels each case, so a failure names the reduction and flags that produced it.
        SCOPED_TRACE (juce::String (c.reduction) + (c.bypass ? " bypass" : "") + (c.solo ? " solo" : ""));
        poser ("bypass2", c.bypass ? 1.0f : 0.0f);
        poser ("solo2", c.solo ? 1.0f : 0.0f);
        affichage.reduction[1] = c.reduction;
        MultibandeEditor::PuceBande puce (processeur, affichage, 1);
        puce.setBounds (0, 0, 177, 44);
        const auto im = essai::image (puce);
        const auto col = CLAIR.bandes[1];
        // The empty track is the outline colour at alpha 0xb2, composited over the surface.
        const auto piste = essai::sur (CLAIR.contour.withAlpha ((juce::uint8) 0xb2), CLAIR.surface);

        if (c.finBarre < 0)
        {
            EXPECT_COULEUR (im, 40, 38, piste, 3);
        }
        else
        {
            EXPECT_COULEUR (im, 12, 38, col, 2);
            EXPECT_COULEUR (im, c.finBarre, 38, col, 2);
        }
        // A full bar reaches x = 164, so there is no track to its right to check.
        if (c.finBarre >= 0 && c.finBarre < 160)
        {
            EXPECT_COULEUR (im, c.finBarre + 4, 38, piste, 3);
        }

        // The badge's lower left corner, clear of its text.
        EXPECT_COULEUR (im, 133, 35, c.solo ? essai::sur (col.withAlpha ((juce::uint8) 0xe6), CLAIR.surface) : CLAIR.surface, 3);
    }
}

TEST_F (Puce, ChoisieEnDegradeDeSaCouleur)
{
    MultibandeEditor::PuceBande puce (processeur, affichage, 2);
    puce.setBounds (0, 0, 177, 44);
    const auto col = CLAIR.bandes[2];
    // Unchosen, the left edge at x = 0 shows the plain outline colour.
    EXPECT_COULEUR (essai::image (puce), 0, 22, CLAIR.contour, 2);   // plain outline
    puce.choisie = true;
    const auto im = essai::image (puce);
    // Alpha is forced to opaque before comparing, because the wider, partly covered outline pixel
    // is only compared by hue.
    EXPECT_LE (essai::ecart (im.getPixelAt (0, 22).withAlpha ((juce::uint8) 0xff), col), 5);  // outline 1.3 wide
    EXPECT_GT (im.getPixelAt (172, 30).getAlpha(), 0x14 - 3);   // the gradient, between its two alphas
    EXPECT_LT (im.getPixelAt (172, 30).getAlpha(), 0x42 + 3);
}

TEST_F (Puce, UnClicDedansChoisitLaBande)
{
    MultibandeEditor::PuceBande puce (processeur, affichage, 3);
    puce.setBounds (0, 0, 177, 44);
    int clics = 0;
    // Clicking before `auClic` is set must neither crash nor count anything.
    essai::cliquer (puce, { 10.0f, 10.0f });   // no callback yet: nothing
    puce.auClic = [&] { ++clics; };
    // (176, 43) is the last pixel inside a 177 x 44 chip, so it still counts as a click inside.
    essai::cliquer (puce, { 176.0f, 43.0f });
    EXPECT_EQ (clics, 1);
    // The press is inside but the release at y = 44 is just outside the chip, so it must not
    // choose the band.
    puce.mouseDown (essai::souris (puce, { 50.0f, 20.0f }));
    puce.mouseUp (essai::souris (puce, { 50.0f, 44.0f }, { 50.0f, 20.0f }));
    EXPECT_EQ (clics, 1);
}

TEST_F (Puce, CeQuUnTicRepeintSuffitAMontrerLaPuce)
{
    // Each tick the chip repaints only what changed: a kept image repainted there (cleared,
    // then painted under that clip) must match a full paint, at 1x and 2x.
    MultibandeEditor::PuceBande puce (processeur, affichage, 2);
    puce.setBounds (0, 0, 177, 44);
    const auto peindre = [&puce] (juce::Image& image, int echelle, const juce::RectangleList<int>& zones)
    {
        essai::repeindre (image, puce, (float) echelle, zones);
    };
    // One tick: `avancer` receives the current settings and the cuts bounded for the sample rate,
    // and returns the zones that need repainting.
    const auto tic = [this, &puce]
    {
        const auto r = processeur.reglagesActuels();
        return puce.avancer (r, multibande::bornerCoupes (r.coupes, processeur.getSampleRate()));
    };
    // The kept images, at 1x and 2x, start out transparent, so the first tick's zones must cover
    // every painted pixel for the first comparison to pass.
    juce::Image suivies[2] = { { juce::Image::ARGB, 177, 44, true }, { juce::Image::ARGB, 354, 88, true } };

    struct Cas { float reduction; bool bypass, solo; float coupe2; bool choisie; };
    // Consecutive cases change one thing at a time, including very small steps such as 3.0 to 3.04
    // dB. Any zone a tick leaves out would show up as a pixel mismatch.
    const Cas cas[] = { { 0.0f, false, false, 800.0f, false }, { 3.0f, false, false, 800.0f, false },
                        { 3.04f, false, false, 800.0f, false }, { 14.0f, false, false, 800.0f, false },
                        { 14.0f, false, true, 800.0f, false }, { 9.0f, false, true, 800.0f, false },
                        { 9.0f, true, true, 800.0f, false }, { 9.0f, false, true, 900.0f, false },
                        { 0.04f, false, false, 900.0f, true }, { 7.5f, false, false, 900.0f, true } };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.reduction) + (c.bypass ? " bypass" : "") + (c.solo ? " solo" : "")
                      + " " + juce::String (c.coupe2));
        affichage.reduction[2] = c.reduction;
        poser ("bypass3", c.bypass ? 1.0f : 0.0f);
        poser ("solo3", c.solo ? 1.0f : 0.0f);
        poser ("coupe2", c.coupe2);
        // Changing `choisie` triggers no zone of its own, so the test ticks once to absorb the
        // state and then repaints the whole chip, as the editor does.
        if (puce.choisie != c.choisie)
        {
            puce.choisie = c.choisie;   // the editor repaints the chips when the band changes
            tic();
            for (int k = 0; k < 2; ++k)
                peindre (suivies[k], k + 1, juce::RectangleList<int> (puce.getLocalBounds()));
        }
        juce::RectangleList<int> zones;
        for (const auto& zone : tic())
            zones.add (zone);
        for (int k = 0; k < 2; ++k)
        {
            peindre (suivies[k], k + 1, zones);
            // The reference is a full snapshot at the same scale; any differing pixel means the
            // tick's zones missed a change.
            const auto attendue = puce.createComponentSnapshot (puce.getLocalBounds(), true, (float) (k + 1));
            EXPECT_EQ (essai::comparer (suivies[k], attendue).nombre, 0) << "at " << k + 1 << "x";
        }
    }
}

struct Vumetre : Puce
{
    // 158 px of height gives the column its 118 px length, from y = 20 to 138.
    Vumetre() { vumetre.setBounds (0, 0, 112, 158); }

    MultibandeEditor::Vumetre vumetre { processeur, affichage };
};

TEST_F (Vumetre, ColonneGRSuspendueAuHaut)
{
    // L = 118: 6 dB fills 29.5 px from y = 20, 24 dB all of it; a bypassed band shows none.
    struct Cas
    {
        float reduction;
        bool bypass;
        int bas;   // last row in the accent colour, or -1
    };
    // 6 dB covers 29.5 px from y = 20, ending near 49.5, so row 48 is accent and row 52 is
    // surface. 24 dB fills down to 138 and 40 dB is clamped to the same.
    const Cas cas[] = { { 0.05f, false, -1 }, { 6.0f, false, 48 }, { 24.0f, false, 130 }, { 40.0f, false, 130 },
                        { 6.0f, true, -1 } };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.reduction) + (c.bypass ? " bypass" : ""));
        poser ("bypass1", c.bypass ? 1.0f : 0.0f);
        affichage.reduction[0] = c.reduction;
        const auto im = essai::image (vumetre);
        if (c.bas < 0)
        {
            // No column is drawn, so row 30 stays surface.
            EXPECT_COULEUR (im, 77, 30, CLAIR.surface, 2);
        }
        else
        {
            EXPECT_COULEUR (im, 77, 25, CLAIR.accent, 2);
            EXPECT_COULEUR (im, 77, c.bas, CLAIR.accent, 2);
            // A column reaching row 130 is full, with nothing below it to check.
            if (c.bas < 100)
            {
                EXPECT_COULEUR (im, 77, c.bas + 4, CLAIR.surface, 2);
            }
        }
    }
}

TEST_F (Vumetre, ColonneLevelEtRepereDuSeuil)
{
    // L = 118, column from y = 20 to 138: −30 dB fills the lower half; the marker's tip is at x = 28.
    struct Cas
    {
        float niveau, seuil;
        int yRepere;
    };
    // The marker's y is 20 + 118 × (−seuil) / 60: −18 gives 20 + 35.4, so 55; −60 gives the foot
    // at 138 and 0 gives the top at 20.
    const Cas cas[] = { { -150.0f, -60.0f, 138 }, { -60.0f, 0.0f, 20 }, { -30.0f, -30.0f, 79 }, { 2.5f, -18.0f, 55 } };
    vumetre.bande = 2;
    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.niveau) + " dB, seuil " + juce::String (c.seuil));
        affichage.niveau[2] = c.niveau;
        poser ("seuil3", c.seuil);
        const auto im = essai::image (vumetre);
        // Only levels above −60 dB draw a column, so −150 shows bare surface at the foot.
        const bool barre = c.niveau > -60.0f;
        // The top of the fill, sampled 2 px inside: −30 dB gives 20 + 59 + 2 = 81, and any level
        // above 0 is clamped to the top, giving 22.
        const int haut = c.niveau > 0.0f ? 22 : 20 + (int) (118.0f * (-c.niveau) / 60.0f) + 2;

        // Near the foot the gradient has come down to about alpha 0x79 over the track.
        EXPECT_COULEUR (im, 40, 132, barre ? essai::sur (CLAIR.bandes[2].withAlpha ((juce::uint8) 0x79), CLAIR.surface) : CLAIR.surface, 4);
        if (barre)
        {
            EXPECT_GT (essai::ecart (im.getPixelAt (40, haut), CLAIR.surface), 40);
        }
        if (c.niveau == -30.0f)
        {
            // At −30 dB the fill starts near row 79, so row 75 above it must stay surface.
            EXPECT_COULEUR (im, 40, 75, CLAIR.surface, 2);
        }
        EXPECT_COULEUR (im, 24, c.yRepere, CLAIR.texte, 2);
    }
}

TEST_F (Vumetre, UnTicLeRepeintQuandCeQuIlMontreDeSaBandeChange)
{
    // What the meter shows of its band: level, reduction, threshold marker, bypass. Another
    // band's meters moving leave it alone; its threshold moved by a host in silence repaints it.
    vumetre.bande = 1;
    // A tick counts as a repaint when `avancer` returns any zone. The first tick always paints; a
    // second one with nothing changed must return none.
    const auto tic = [this] { return ! vumetre.avancer (processeur.reglagesActuels()).isEmpty(); };
    EXPECT_TRUE (tic());
    EXPECT_FALSE (tic());

    struct Cas { const char* quoi; std::function<void()> faire; bool repeint; };
    const Cas cas[] = {
        { "autre bande", [this] { affichage.niveau[0] = -12.0f; affichage.reduction[3] = 4.0f; }, false },
        { "niveau", [this] { affichage.niveau[1] = -20.0f; }, true },
        { "niveau sous l'echelle", [this] { affichage.niveau[1] = -60.0f; }, true },
        { "niveau plus bas encore", [this] { affichage.niveau[1] = -150.0f; }, false },
        { "reduction", [this] { affichage.reduction[1] = 3.0f; }, true },
        { "seuil", [this] { poser ("seuil2", -30.0f); }, true },
        { "seuil d'une autre bande", [this] { poser ("seuil3", -30.0f); }, false },
        { "bypass", [this] { poser ("bypass2", 1.0f); }, true },
        { "bande choisie", [this] { vumetre.bande = 2; }, true },
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.quoi);
        c.faire();
        EXPECT_EQ (tic(), c.repeint);
        // Each change is reported once: the tick right after must be quiet again.
        EXPECT_FALSE (tic());
    }
}

TEST_F (Vumetre, SuitLaBandeChoisie)
{
    affichage.reduction[3] = 12.0f;
    EXPECT_COULEUR (essai::image (vumetre), 77, 30, CLAIR.surface, 2);
    vumetre.bande = 3;
    EXPECT_COULEUR (essai::image (vumetre), 77, 30, CLAIR.accent, 2);
}
} // namespace
