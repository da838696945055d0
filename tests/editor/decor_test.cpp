/*
 * Tests three editor pieces. The theme follower calls back only when the system's dark setting
 * really changes. The drawing-free look-and-feel leaves a rotary slider fully transparent. The
 * decor `Fond` embeds a texture that it renders once per physical size and shape set, shares that
 * render between instances, shades under shapes and falls back on an unreadable texture or a zero
 * size. Appearance is simulated by swapping the function pointer `velquor::theme::lireSombre`,
 * which the follower reads.
 */
#include "editor/Fond.h"
#include "editor/SansDessin.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
bool etatSimule = false;
bool lireEtatSimule() { return etatSimule; }

/** Points the follower at a simulated system state for one test. */
struct ApparenceSimulee
{
    // `avant` has a default member initialiser, so it captures the reader in place before this
    // body replaces it; the destructor puts it back for the next test.
    ApparenceSimulee (bool depart)
    {
        etatSimule = depart;
        velquor::theme::lireSombre = lireEtatSimule;
    }
    ~ApparenceSimulee() { velquor::theme::lireSombre = avant; }

    bool (*avant)() = velquor::theme::lireSombre;
};
} // namespace

TEST (Suivi, RappelleUneFoisParChangement)
{
    ApparenceSimulee systeme (false);
    std::vector<bool> recus;
    velquor::theme::Suivi suivi ([&] (bool sombre) { recus.push_back (sombre); });
    // Building the follower records the current state, which is what later changes are compared
    // against.
    EXPECT_TRUE (recus.empty()) << "construction reads the state without calling back";

    suivi.darkModeSettingChanged();
    EXPECT_TRUE (recus.empty()) << "same state as at construction";

    etatSimule = true;
    suivi.darkModeSettingChanged();
    // A repeated notice with the state unchanged adds nothing, so two true notices produce one
    // callback.
    suivi.darkModeSettingChanged();
    etatSimule = false;
    suivi.darkModeSettingChanged();

    EXPECT_EQ (recus, (std::vector<bool> { true, false }));
}

TEST (Suivi, DepartSombreEtRappelVide)
{
    ApparenceSimulee systeme (true);
    int appels = 0;
    velquor::theme::Suivi suivi ([&] (bool) { ++appels; });
    suivi.darkModeSettingChanged();
    EXPECT_EQ (appels, 0);

    // An empty callback is allowed: a change must just be ignored.
    velquor::theme::Suivi muet ({});
    etatSimule = false;
    muet.darkModeSettingChanged();   // nothing to call: must not throw
    suivi.darkModeSettingChanged();
    EXPECT_EQ (appels, 1);
}

TEST (SansDessin, LeCurseurRotatifNePeintRien)
{
    juce::Slider curseur (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    curseur.setLookAndFeel (&sansDessin());
    curseur.setRange (0.0, 1.0);
    curseur.setValue (0.7);
    curseur.setBounds (0, 0, 80, 80);

    juce::Image image (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (image);
        curseur.paintEntireComponent (g, true);
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    // Detaches the look-and-feel before the slider is destroyed at the end of scope.
    curseur.setLookAndFeel (nullptr);
}

// ---------------------------------------------------------------------------------------------

TEST (Fond, TextureStockee)
{
    ASSERT_NE (decorclair::donnees, nullptr);
    // The stored texture must stay under 1 MiB.
    EXPECT_LT (decorclair::taille, (std::size_t) 1024 * 1024);

    const auto* octets = static_cast<const juce::uint8*> (decorclair::donnees);
    ASSERT_GT (decorclair::taille, 4u);
    EXPECT_EQ (octets[0], 0xff);
    EXPECT_EQ (octets[1], 0xd8);

    // Baseline: a SOF0 frame marker, no progressive one.
    bool sof0 = false, progressif = false;
    // `i + 1 < taille` keeps the read of the byte after each 0xff in bounds.
    for (std::size_t i = 0; i + 1 < decorclair::taille; ++i)
        if (octets[i] == 0xff)
        {
            sof0 = sof0 || octets[i + 1] == 0xc0;
            progressif = progressif || octets[i + 1] == 0xc2;
        }
    EXPECT_TRUE (sof0);
    EXPECT_FALSE (progressif);

    const auto image = juce::ImageCache::getFromMemory (decorclair::donnees, (int) decorclair::taille);
    ASSERT_TRUE (image.isValid());
    // 2080 x 1424 is exactly the 1040 x 712 editor at scale 2.
    EXPECT_EQ (image.getWidth(), 2080);
    EXPECT_EQ (image.getHeight(), 1424);
}

namespace
{
/** Paints the decor as an editor of w x h at the given display scale; returns the device image. */
juce::Image peindre (velquor::decor::Fond& fond, int w, int h, float echelle)
{
    // `jmax (1, ...)` keeps the target at least 1 px, even when a size times the scale rounds to
    // zero.
    juce::Image ecran (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * echelle)),
                       juce::jmax (1, juce::roundToInt (h * echelle)), true);
    juce::Graphics g (ecran);
    g.addTransform (juce::AffineTransform::scale (echelle));
    fond.dessiner (g, w, h);
    return ecran;
}
} // namespace

TEST (Fond, EchelleDeuxRendLaTextureTelleQuelle)
{
    velquor::decor::Fond fond;
    // At scale 2 the physical size equals the texture's, so the scale factor k is 1 and no
    // cropping offset applies.
    const auto ecran = peindre (fond, 1040, 712, 2.0f);

    ASSERT_TRUE (fond.rendu.isValid());
    EXPECT_EQ (fond.rendu.getWidth(), 2080);
    EXPECT_EQ (fond.rendu.getHeight(), 1424);

    // k = 1, no offset, no shapes: the render is the texture pixel for pixel.
    for (const auto& p : { juce::Point<int> (0, 0), { 2079, 1423 }, { 1040, 30 }, { 311, 977 } })
    {
        EXPECT_EQ (fond.rendu.getPixelAt (p.x, p.y), fond.texture.getPixelAt (p.x, p.y)) << p.toString();
        EXPECT_EQ (ecran.getPixelAt (p.x, p.y), fond.texture.getPixelAt (p.x, p.y)) << p.toString();
    }

    // The header is dark, for the light texts drawn on it.
    EXPECT_LT (ecran.getPixelAt (60, 60).getBrightness(), 0.2f);
}

TEST (Fond, EchelleEtCache)
{
    velquor::decor::Fond fond;

    peindre (fond, 1040, 712, 0.5f);
    // Scales below 1 are raised to 1, so 0.5 renders 1040 x 712.
    EXPECT_EQ (fond.rendu.getWidth(), 1040) << "a scale below 1 renders at 1";
    EXPECT_EQ (fond.rendu.getHeight(), 712);

    const auto* premier = fond.rendu.getPixelData();
    peindre (fond, 1040, 712, 1.0f);
    // The same pixel-data pointer shows the cached render was reused rather than rebuilt.
    EXPECT_EQ (fond.rendu.getPixelData(), premier) << "same physical size: no new render";

    peindre (fond, 1040, 712, 1.5f);
    EXPECT_EQ (fond.rendu.getWidth(), 1560);
    EXPECT_EQ (fond.rendu.getHeight(), 1068);

    // Scaled texture covers the render centred: a 2:1 editor cuts top and bottom.
    velquor::decor::Fond large;
    const auto ecran = peindre (large, 1424, 712, 1.0f);
    const float k = 1424.0f / 2080.0f;
    // k ≈ 0.6846 scales the texture to about 1424 x 975, centred on 712 rows, so about 131 rows
    // are cut above. Screen (712, 356) then maps back to texture (1040, about 712).
    const auto attendu = large.texture.getPixelAt (1040, juce::roundToInt ((356.0f - (712 - 1424 * k) / 2) / k));
    const auto lu = ecran.getPixelAt (712, 356);
    EXPECT_NEAR (lu.getRed(), attendu.getRed(), 3);
    EXPECT_NEAR (lu.getGreen(), attendu.getGreen(), 3);
}

TEST (Fond, OmbresSousLesFormes)
{
    velquor::decor::Fond fond;
    const auto sans = peindre (fond, 400, 300, 1.0f);

    fond.changerFormes ({ { 100.0f, 100.0f, 200.0f, 100.0f, 10.0f } });
    // Changing shapes drops the cached render, so the next paint rebuilds it with shadows.
    EXPECT_FALSE (fond.rendu.isValid());
    const auto avec = peindre (fond, 400, 300, 1.0f);

    // Just under the shape (the shadow falls 6 px down) is darker; far away is untouched;
    // the shape itself is not filled (its inside keeps the shadow colour beneath, still dark).
    EXPECT_LT (avec.getPixelAt (200, 205).getBrightness(), sans.getPixelAt (200, 205).getBrightness());
    EXPECT_EQ (avec.getPixelAt (10, 10), sans.getPixelAt (10, 10));
}

TEST (Fond, TextureIllisibleEtTailleNulle)
{
    const char dechets[] = "pas une image";
    velquor::decor::Fond fond (dechets, sizeof (dechets));
    const auto ecran = peindre (fond, 100, 80, 1.0f);
    EXPECT_FALSE (fond.texture.isValid());
    // An unreadable texture still paints an opaque plain colour instead of leaving a hole.
    EXPECT_EQ (ecran.getPixelAt (50, 40).getARGB(), 0xff1a1a22u);

    velquor::decor::Fond vide;
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        // Zero width renders nothing and leaves the target untouched.
        vide.dessiner (g, 0, 712);
    }
    EXPECT_FALSE (vide.rendu.isValid());
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (Fond, UnDecorRouvertReprendLeRenduDuPrecedent)
{
    // A window opened again renders nothing: the last render of the process is shared
    // while the texture, the shapes and the physical size are the same.
    const std::vector<velquor::decor::Forme> formes { { 16.0f, 56.0f, 1008.0f, 296.0f, 10.0f } };
    const void* premier = nullptr;
    {
        velquor::decor::Fond fond;
        fond.changerFormes (formes);
        peindre (fond, 1040, 712, 2.0f);
        premier = fond.rendu.getPixelData();
    }

    velquor::decor::Fond rouvert;
    rouvert.changerFormes (formes);
    peindre (rouvert, 1040, 712, 2.0f);
    // The reopened decor gets the same pixel buffer, so the render outlived the first instance.
    EXPECT_EQ (rouvert.rendu.getPixelData(), premier);

    velquor::decor::Fond autreTaille;
    autreTaille.changerFormes (formes);
    peindre (autreTaille, 1040, 712, 1.0f);
    // Scale 1 gives a different physical size, so the shared render is not reused.
    EXPECT_NE (autreTaille.rendu.getPixelData(), premier);

    velquor::decor::Fond autresFormes;
    autresFormes.changerFormes ({ { 16.0f, 56.0f, 1008.0f, 290.0f, 10.0f } });
    peindre (autresFormes, 1040, 712, 2.0f);
    // A shape differing only in height (290 instead of 296) also forces a new render.
    EXPECT_NE (autresFormes.rendu.getPixelData(), premier);
}
