// The knob: what its arc, ticks and pointer show for a value, and what the mouse does.

#include "editor/Bouton.h"

#include "EssaiWidgets.h"

#include <cmath>

namespace
{
struct Bouton : essai::AvecProcesseur
{
    std::unique_ptr<MultibandeEditor::Bouton> faire (const char* id, int couleur, const char* min = "", const char* max = "")
    {
        auto b = std::make_unique<MultibandeEditor::Bouton> (processeur.parametres, id, id, couleur,
                                                              [] (double v) { return juce::String (v); },
                                                              min, max, false);
        b->setBounds (0, 0, 106, 128);
        b->setVisible (true);
        return b;
    }

    /** Pixel at angle `a` (clockwise from up) and radius `r` around the knob's centre (53, 61). */
    static juce::Point<int> polaire (double a, double r)
    {
        return { (int) std::floor (53.0 + r * std::sin (a)), (int) std::floor (61.0 - r * std::cos (a)) };
    }
};

const double PI = juce::MathConstants<double>::pi;
const juce::Colour POINTEUR_ORIGINE (0xfff6f1e6);

TEST_F (Bouton, ArcEtPointeurSuiventLaValeur)
{
    struct Cas
    {
        const char* id;
        float valeur;
        double colore;     // an angle on the value arc
        double eteint;     // an angle on the bare track (or 99 for none)
        double aiguille;   // the pointer's angle
        bool surOrigine;   // no arc: the pointer takes its neutral colour
    };
    const Cas cas[] = {
        { "seuil1", 0.0f, -0.6 * PI, 99.0, 0.75 * PI, false },      // 0 dB is the top of the range: full arc
        { "seuil1", -30.0f, -0.4 * PI, 0.4 * PI, 0.0, false },
        { "gain1", 0.0f, 99.0, 0.19 * PI, 0.0, true },              // bipolar, at its origin
        { "gain1", 6.0f, 0.19 * PI, -0.19 * PI, 0.375 * PI, false },
        { "gain1", -6.0f, -0.19 * PI, 0.19 * PI, -0.375 * PI, false },
        { "ratio1", 1.0f, 99.0, 0.0, -0.75 * PI, true },            // unipolar at its start
        { "ratio1", 4.0f, -0.5 * PI, 0.5 * PI, 0.0, false },        // centre of its skewed range: straight up
        { "attaque1", 10.0f, -0.5 * PI, 0.5 * PI, 0.0, false },
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.valeur));
        poser (c.id, c.valeur);
        auto b = faire (c.id, 1);
        const auto im = essai::image (*b);

        if (c.colore != 99.0)
        {
            const auto p = polaire (c.colore, 31.0);
            EXPECT_COULEUR (im, p.x, p.y, CLAIR.bandes[1], 2);
        }
        if (c.eteint != 99.0)
        {
            const auto p = polaire (c.eteint, 31.0);
            EXPECT_COULEUR (im, p.x, p.y, CLAIR.arcFond, 2);
        }
        const auto p = polaire (c.aiguille, 14.0);
        const auto pointeur = c.surOrigine ? POINTEUR_ORIGINE : SOMBRE.bandes[1].interpolatedWith (juce::Colours::white, 0.45f);
        EXPECT_COULEUR (im, p.x, p.y, pointeur, 2);
    }
}

TEST_F (Bouton, LeTraitDuMilieuEstLongSurUneEchelleBipolaire)
{
    // Straight up, at radius 41: inside the long tick (37 to 42), beyond the short one (37 to 40).
    auto gain = faire ("gain1", 1);
    auto seuil = faire ("seuil1", 1);
    const auto long_ = essai::image (*gain).getPixelAt (52, 61 - 41);
    EXPECT_GT (long_.getAlpha(), 150);
    EXPECT_LE (essai::ecart (long_.withAlpha ((juce::uint8) 0xff), CLAIR.texteSecondaire), 8);
    EXPECT_EQ (essai::image (*seuil).getPixelAt (52, 61 - 41).getAlpha(), 0);
}

TEST_F (Bouton, LesCouleursSuiventLIndice)
{
    // Threshold at 0 dB: the arc is full, so its colour shows at the lower left.
    const std::pair<int, juce::Colour> cas[] = { { 0, CLAIR.bandes[0] }, { 3, CLAIR.bandes[3] },
                                                 { 4, CLAIR.accent }, { 5, CLAIR.ambre }, { 7, CLAIR.accent } };
    for (const auto& [indice, couleur] : cas)
    {
        auto b = faire ("seuil1", indice);
        const auto p = polaire (-0.6 * PI, 31.0);
        EXPECT_COULEUR (essai::image (*b), p.x, p.y, couleur, 2) << "indice " << indice;
    }
}

TEST_F (Bouton, UnGlissementDe260PixelsParcourtTouteLaPlage)
{
    auto b = faire ("seuil1", 0);
    essai::Gestes gestes (processeur);
    auto& s = b->curseur;
    const juce::Point<float> depart (36.0f, 36.0f);

    s.mouseDown (essai::souris (s, depart));
    s.mouseDrag (essai::souris (s, depart + juce::Point<float> (0.0f, 130.0f), depart));
    EXPECT_NEAR (valeur ("seuil1"), -30.0f, 0.05f);
    s.mouseDrag (essai::souris (s, depart + juce::Point<float> (0.0f, 260.0f), depart));
    s.mouseUp (essai::souris (s, depart + juce::Point<float> (0.0f, 260.0f), depart));
    EXPECT_FLOAT_EQ (valeur ("seuil1"), -60.0f);
    EXPECT_EQ (gestes.debuts, 1);
    EXPECT_EQ (gestes.fins, 1);
}

TEST_F (Bouton, DoubleClicOuAltClicRendLaValeurParDefaut)
{
    for (const bool alt : { false, true })
    {
        poser ("relache2", 2000.0f);
        auto b = faire ("relache2", 1);
        auto& s = b->curseur;
        const juce::Point<float> pos (36.0f, 36.0f);
        if (alt)
        {
            const auto e = essai::souris (s, pos, pos, 1, juce::ModifierKeys::altModifier);
            s.mouseDown (e);
            s.mouseUp (e);
        }
        else
        {
            s.mouseDoubleClick (essai::souris (s, pos, pos, 2));
        }
        EXPECT_FLOAT_EQ (valeur ("relache2"), 180.0f) << (alt ? "alt" : "double-clic");
    }
}

TEST_F (Bouton, SeulLeCarreCentralPrendLaSouris)
{
    auto b = faire ("mix", 4);
    EXPECT_EQ (b->getComponentAt (juce::Point<int> (53, 61)), &b->curseur);
    EXPECT_EQ (b->getComponentAt (juce::Point<int> (17, 25)), &b->curseur);   // the square's corner
    for (const auto p : { juce::Point<int> (53, 5), juce::Point<int> (16, 61), juce::Point<int> (89, 61),
                          juce::Point<int> (53, 110), juce::Point<int> (20, 100) })
        EXPECT_EQ (b->getComponentAt (p), nullptr) << p.toString();
}

TEST_F (Bouton, UnChangementVenuDAilleursRepeintLeBouton)
{
    // The host moves the parameter: the slider follows and the next paint shows it.
    auto b = faire ("gain3", 2);
    const auto p = polaire (0.19 * PI, 31.0);
    EXPECT_COULEUR (essai::image (*b), p.x, p.y, CLAIR.arcFond, 2);
    poser ("gain3", 6.0f);
    EXPECT_DOUBLE_EQ (b->curseur.getValue(), 6.0);
    EXPECT_COULEUR (essai::image (*b), p.x, p.y, CLAIR.bandes[2], 2);
}
} // namespace
