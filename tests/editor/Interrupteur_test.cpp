// The switch and the pill: what a release does where, and how each shows its state.

#include "editor/Interrupteur.h"

#include "EssaiWidgets.h"

namespace
{
// Gives each switch test a processor with the light palette in force; faire builds a switch bound
// to the parameter `id`, with colour index `couleur`, a title and a second text, at 104 by 64
// unless `largeur` says otherwise.
struct Interrupteur : essai::AvecProcesseur
{
    std::unique_ptr<MultibandeEditor::Interrupteur> faire (const char* id, int couleur, int largeur = 104)
    {
        auto i = std::make_unique<MultibandeEditor::Interrupteur> (*processeur.parametres.getParameter (id), "SOLO",
                                                                   "n'\xc3\xa9" "couter qu'elle", couleur);
        // The hit-test cases below are written against these bounds: x from 0 up to the width, y
        // from 0 to 64.
        i->setBounds (0, 0, largeur, 64);
        return i;
    }
};

// Only a press and release on the body, rows 20 up to but not including 50 at any x from 0 up to
// 104, flips the parameter. The flip comes as exactly one host gesture begin and one end. Example:
// y = 19.9 and y = 50.0 do nothing, as do x = 104.0, x = -0.1 and the text area at y = 5.
TEST_F (Interrupteur, SeulUnRelacheSurLeCorpsBascule)
{
    struct Cas
    {
        float x, y;
        bool bascule;
    };
    const Cas cas[] = { { 50.0f, 19.9f, false }, { 50.0f, 20.0f, true }, { 50.0f, 49.9f, true },
                        { 50.0f, 50.0f, false }, { 0.0f, 35.0f, true }, { 103.9f, 35.0f, true },
                        { 104.0f, 35.0f, false }, { -0.1f, 35.0f, false }, { 50.0f, 5.0f, false } };
    for (const auto& c : cas)
    {
        // The parameter is reset and a fresh switch built for every case, so each case starts off.
        poser ("solo2", 0.0f);
        auto i = faire ("solo2", 1);
        // The counter is attached after the reset, so the reset's own change is not counted as a
        // gesture.
        essai::Gestes gestes (processeur);
        essai::cliquer (*i, { c.x, c.y });
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (valeur ("solo2"), c.bascule ? 1.0f : 0.0f);
        EXPECT_EQ (i->allume, c.bascule);
        EXPECT_EQ (gestes.debuts, c.bascule ? 1 : 0);
        EXPECT_EQ (gestes.fins, c.bascule ? 1 : 0);
    }
}

// A click on a switch that is already on turns it off, the parameter as well as the shown state.
TEST_F (Interrupteur, UnClicEteintCeQuiEstAllume)
{
    poser ("bypass3", 1.0f);
    auto i = faire ("bypass3", 5);
    EXPECT_TRUE (i->allume);
    essai::cliquer (*i, { 40.0f, 30.0f });
    EXPECT_EQ (valeur ("bypass3"), 0.0f);
    EXPECT_FALSE (i->allume);
}

// The shown state follows a host change at once, with no click and no timer tick in between.
TEST_F (Interrupteur, SuitLeParametreSansClic)
{
    auto i = faire ("delta", 4, 140);
    EXPECT_FALSE (i->allume);
    poser ("delta", 1.0f);
    EXPECT_TRUE (i->allume);
    poser ("delta", 0.0f);
    EXPECT_FALSE (i->allume);
}

// Reads three pixels in each state: the dot at (17, 35), a point of the glow around it at (11,
// 29), and the body's top outline at (60, 20). Off, they show pointEteint, the bare surface and
// contour. On, they show the switch colour, that colour at alpha 0x40 over the surface, and at
// alpha 0xd9 over it. Colour indices 0 to 3 map to the band colours, 4 to accent and 5 to ambre.
TEST_F (Interrupteur, PointEtContourSelonLEtatEtLaCouleur)
{
    struct Cas
    {
        const char* id;
        int couleur;
        juce::Colour c;
    };
    const Cas cas[] = { { "solo1", 0, CLAIR.bandes[0] }, { "solo4", 3, CLAIR.bandes[3] },
                        { "bypass2", 5, CLAIR.ambre }, { "delta", 4, CLAIR.accent } };
    for (const auto& c : cas)
    {
        SCOPED_TRACE (c.id);
        auto i = faire (c.id, c.couleur);
        auto eteint = essai::image (*i);
        EXPECT_COULEUR (eteint, 17, 35, CLAIR.pointEteint, 2);
        EXPECT_COULEUR (eteint, 11, 29, CLAIR.surface, 2);        // no glow
        EXPECT_COULEUR (eteint, 60, 20, CLAIR.contour, 2);        // top outline

        poser (c.id, 1.0f);
        auto allume = essai::image (*i);
        EXPECT_COULEUR (allume, 17, 35, c.c, 2);
        // Blended expectations get a tolerance of 3 rather than 2 to absorb rounding in the alpha
        // blend.
        EXPECT_COULEUR (allume, 11, 29, essai::sur (c.c.withAlpha ((juce::uint8) 0x40), CLAIR.surface), 3);
        EXPECT_COULEUR (allume, 60, 20, essai::sur (c.c.withAlpha ((juce::uint8) 0xd9), CLAIR.surface), 3);
        poser (c.id, 0.0f);
    }
}

// Hovering lights the body with contour at (95, 30), and leaving returns it to the surface; the
// exit event is at y = 80, below the 64-high switch.
TEST_F (Interrupteur, LeSurvolEclaireLeCorps)
{
    auto i = faire ("solo1", 0);
    i->mouseEnter (essai::souris (*i, { 95.0f, 30.0f }));
    EXPECT_COULEUR (essai::image (*i), 95, 30, CLAIR.contour, 2);
    i->mouseExit (essai::souris (*i, { 95.0f, 80.0f }));
    EXPECT_COULEUR (essai::image (*i), 95, 30, CLAIR.surface, 2);
}

// The pill fixture counts calls to auClic; the pill is 116 by 30.
struct Pilule : essai::AvecProcesseur
{
    Pilule()
    {
        pilule.setBounds (0, 0, 116, 30);
        pilule.auClic = [this] { ++clics; };
    }

    MultibandeEditor::Pilule pilule { "Linear Phase" };
    int clics = 0;
};

// A release inside calls auClic once; a release at x = 130, past the 116-wide pill, after a press
// inside does not. The click leaves actif untouched, and a pill whose auClic was never set is
// clicked with no expectation beyond running through.
TEST_F (Pilule, AppelleAuClicSeulementQuandOnRelacheDedans)
{
    essai::cliquer (pilule, { 58.0f, 15.0f });
    EXPECT_EQ (clics, 1);
    pilule.mouseDown (essai::souris (pilule, { 58.0f, 15.0f }));
    pilule.mouseUp (essai::souris (pilule, { 130.0f, 15.0f }, { 58.0f, 15.0f }));
    EXPECT_EQ (clics, 1);
    EXPECT_FALSE (pilule.actif);   // a click changes nothing in the pill itself

    MultibandeEditor::Pilule sansRappel ("Zero Latency");
    sansRappel.setBounds (0, 0, 116, 30);
    essai::cliquer (sansRappel, { 58.0f, 15.0f });
}

// An inactive pill shows the surface, and hover changes it to contour. An active pill shows the
// champagne gradient, hover or not.
TEST_F (Pilule, ActiveEnChampagneInactiveEnSurface)
{
    // Near the left end, away from the text.
    const auto degrade = [] (float x, float y)
    {
        // t projects the pixel centre onto the diagonal from (0.5, 0.5) to (115.5, 29.5): t = ((x
        // − 0.5)·115 + (y − 0.5)·29) / (115² + 29²). Example: (5.5, 15.5) gives 1010 / 14066 ≈
        // 0.072, and (110.5, 15.5) gives 13085 / 14066 ≈ 0.930.
        const float t = ((x - 0.5f) * 115.0f + (y - 0.5f) * 29.0f) / (115.0f * 115.0f + 29.0f * 29.0f);
        return identite::champagneClair.interpolatedWith (identite::champagneFonce, t);
    };

    EXPECT_COULEUR (essai::image (pilule), 5, 15, CLAIR.surface, 2);
    pilule.mouseEnter (essai::souris (pilule, { 5.0f, 15.0f }));
    EXPECT_COULEUR (essai::image (pilule), 5, 15, CLAIR.contour, 2);

    pilule.actif = true;
    EXPECT_COULEUR (essai::image (pilule), 5, 15, degrade (5.5f, 15.5f), 3);
    EXPECT_COULEUR (essai::image (pilule), 110, 15, degrade (110.5f, 15.5f), 3);
}
} // namespace
