#include "editor/Logo.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

namespace
{
// Size 80 gives k = 1.5: path units are easy to place in pixels.
constexpr float TAILLE = 80.0f;
const juce::Point<float> POSITION (10.0f, 150.0f);

juce::Image logo (juce::Colour couleur, bool variante)
{
    juce::Image image (juce::Image::ARGB, 700, 300, true);
    juce::Graphics g (image);
    multibande::dessinerLogo (g, POSITION, TAILLE, couleur, 0.0f, variante);
    return image;
}

juce::Point<int> versPixel (float x, float y)   // path units of the bars and caps
{
    const float k = 1.5f * TAILLE / 80.0f;
    return { (int) (POSITION.x + k * (x - 4.5f)), (int) (POSITION.y + k * (y - 50.0f)) };
}

/** Bounds of the pixels with any coverage inside a column range. */
juce::Rectangle<int> encre (const juce::Image& image, int x0, int x1)
{
    int gauche = x1, droite = x0 - 1, haut = image.getHeight(), bas = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = x0; x < x1; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
            {
                gauche = std::min (gauche, x); droite = std::max (droite, x);
                haut = std::min (haut, y); bas = std::max (bas, y);
            }
    return bas < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (gauche, haut, droite + 1, bas + 1);
}
} // namespace

TEST (Logo, GeometrieDesBarresEtDuMot)
{
    const auto image = logo (juce::Colours::white, false);

    // Bars and caps: from x = 4.5 to 95.5 path units, bottoms on y = 90.
    const auto barres = encre (image, 0, 160);
    EXPECT_NEAR (barres.getX(), POSITION.x, 1);
    EXPECT_NEAR (barres.getRight(), POSITION.x + 1.5 * 91, 1);
    EXPECT_NEAR (barres.getBottom(), POSITION.y + 1.5 * 40, 1);

    // Wordmark: starts at its anchor, stands on its baseline, about 100 px wide at size 15
    // (here scaled by 80 / 15) and about 1.1 size tall.
    const float ancreX = POSITION.x + 91 * 1.5f + 0.35f * TAILLE, ligne = POSITION.y + 0.5f * TAILLE;
    const auto mot = encre (image, 160, image.getWidth());
    EXPECT_NEAR (mot.getX(), ancreX, 2);
    EXPECT_NEAR (mot.getBottom(), ligne, 2.5) << "round letters overshoot the baseline a little";
    EXPECT_GT (mot.getWidth(), 70 * TAILLE / 15);
    EXPECT_LT (mot.getRight(), POSITION.x + 133 * TAILLE / 15) << "leaves room for the subtitle";
    EXPECT_NEAR (mot.getHeight(), 1.1f * TAILLE, 0.12f * TAILLE);
}

TEST (Logo, CouleursDesBarresChapeauxEtMot)
{
    const auto normal = logo (juce::Colour (0xff102030), false);
    const auto variante = logo (juce::Colour (0xff102030), true);

    // Cap over bar 4 (x 36..43, 3 units above the bar): band 1 at alpha 0x9e, whatever the colour.
    const auto chapeau = versPixel (39.5f, 9.25f);
    const auto c = normal.getPixelAt (chapeau.x, chapeau.y);
    EXPECT_EQ (c.getAlpha(), 0x9e);
    // The image stores premultiplied pixels: a unit or two of rounding.
    EXPECT_NEAR (c.getRed(), identite::bandes[1].getRed(), 3);
    EXPECT_NEAR (c.getGreen(), identite::bandes[1].getGreen(), 3);
    EXPECT_NEAR (c.getBlue(), identite::bandes[1].getBlue(), 3);
    EXPECT_EQ (variante.getPixelAt (chapeau.x, chapeau.y), c);

    // Bar 1 near its bottom-left, the gradient's start: champagne, or the darker variant.
    const auto pied = versPixel (7.5f, 86.0f);
    const auto clair = normal.getPixelAt (pied.x, pied.y);
    const auto fonce = variante.getPixelAt (pied.x, pied.y);
    EXPECT_EQ (clair.getAlpha(), 0xff);
    EXPECT_EQ (fonce.getAlpha(), 0xff);
    EXPECT_GT (clair.getRed(), fonce.getRed() + 30);
    EXPECT_GT (clair.getRed(), 0xe0);

    // Same shapes in both variants; the word takes the colour argument.
    for (int y = 0; y < normal.getHeight(); y += 3)
        for (int x = 0; x < normal.getWidth(); x += 3)
            ASSERT_EQ (normal.getPixelAt (x, y).getAlpha(), variante.getPixelAt (x, y).getAlpha()) << x << ", " << y;

    const auto mot = encre (normal, 160, normal.getWidth());
    bool couleurVue = false;
    for (int y = mot.getY(); y < mot.getBottom() && ! couleurVue; ++y)
        for (int x = mot.getX(); x < mot.getRight() && ! couleurVue; ++x)
            couleurVue = normal.getPixelAt (x, y) == juce::Colour (0xff102030);
    EXPECT_TRUE (couleurVue);
}

TEST (Logo, MotTransparentBarresVisibles)
{
    const auto image = logo (juce::Colours::transparentBlack, false);
    EXPECT_FALSE (encre (image, 0, 160).isEmpty());
    EXPECT_TRUE (encre (image, 160, image.getWidth()).isEmpty());
}
