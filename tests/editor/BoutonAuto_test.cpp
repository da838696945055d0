// The Auto button: its text for each state of the controller, its look, and its click.

#include "editor/BoutonAuto.h"

#include "EssaiWidgets.h"

namespace
{
using velquor::autoreglage::Auto;

// A fixture holding a processor and an Auto button sized 196 × 32, with tests of the button's
// text, progress, tooltip, clicks and drawn pixels. etat writes a length, a recorded count and a
// state into the processor's reglageAuto, then calls majEtat. This lets each check read the button
// as soon as it has picked up the controller's values.
struct BoutonAuto : essai::AvecProcesseur
{
    BoutonAuto() { bouton.setBounds (0, 0, 196, 32); }

    void etat (int e, int enregistres, int longueur)
    {
        auto& a = processeur.reglageAuto;
        a.longueur = longueur;
        a.enregistres.store (enregistres);
        a.etat.store (e);
        bouton.majEtat();
    }

    // Declared after the base class, so the processor it is given already exists when the button
    // is built.
    MultibandeEditor::BoutonAuto bouton { processeur };
};

TEST_F (BoutonAuto, TexteSelonLEtatEtLEnregistrement)
{
    struct Cas
    {
        int etat, enregistres, longueur;
        const char* texte;
    };
    // The remaining seconds, rounded up, come from 48000 samples per second. For example, 1 sample
    // recorded out of 288000 leaves 287999, which shows 6 s; 144000 recorded leaves 144000, which
    // shows 3 s; 287999 recorded leaves 1 sample, which still shows 1 s.
    const Cas cas[] = {
        { Auto::repos, 0, 288000, "AUTO" },
        { Auto::echec, 0, 288000, "AUTO" },
        { Auto::applique, 0, 288000, "ANNULER L'AUTO" },
        { Auto::calcul, 288000, 288000, "CALCUL\xe2\x80\xa6" },
        { Auto::ecoute, 0, 288000, "LANCE LA LECTURE\xe2\x80\xa6" },
        { Auto::ecoute, 0, 0, "LANCE LA LECTURE\xe2\x80\xa6" },       // not prepared: no progress
        { Auto::ecoute, 1, 288000, "\xc3\x89" "COUTE\xe2\x80\xa6 6 s" },
        { Auto::ecoute, 48000, 288000, "\xc3\x89" "COUTE\xe2\x80\xa6 5 s" },
        { Auto::ecoute, 144000, 288000, "\xc3\x89" "COUTE\xe2\x80\xa6 3 s" },
        { Auto::ecoute, 287999, 288000, "\xc3\x89" "COUTE\xe2\x80\xa6 1 s" },
        { Auto::ecoute, 288000, 288000, "CALCUL\xe2\x80\xa6" },       // full, the timer has not moved on yet
    };
    for (const auto& c : cas)
    {
        etat (c.etat, c.enregistres, c.longueur);
        EXPECT_EQ (bouton.libelle, juce::String::fromUTF8 (c.texte))
            << "etat " << c.etat << ", " << c.enregistres << " / " << c.longueur;
        EXPECT_EQ (bouton.etat, c.etat);
        EXPECT_FLOAT_EQ (bouton.progression, c.longueur > 0 ? (float) c.enregistres / (float) c.longueur : 0.0f);
    }
}

TEST_F (BoutonAuto, MontreSonTexteDesLaConstruction)
{
    EXPECT_EQ (bouton.libelle, "AUTO");
    EXPECT_EQ (bouton.getTooltip().substring (0, 6), "Auto :");
}

// Before prepareToPlay, a click puts the controller in echec and the label stays AUTO, but auClic
// is still called.
TEST_F (BoutonAuto, ClicAvantLaPreparationEchoueEtPrevientLEditeur)
{
    int clics = 0;
    bouton.auClic = [&] { ++clics; };
    essai::cliquer (bouton, { 100.0f, 16.0f });
    EXPECT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::echec);
    EXPECT_EQ (bouton.etat, (int) Auto::echec);
    EXPECT_EQ (bouton.libelle, "AUTO");
    EXPECT_EQ (clics, 1);
}

TEST_F (BoutonAuto, ClicApresLaPreparationLanceLEcoute)
{
    processeur.prepareToPlay (48000.0, 512);
    int clics = 0;
    bouton.auClic = [&] { ++clics; };

    bouton.mouseDown (essai::souris (bouton, { 100.0f, 16.0f }));
    // The release at y 40 lies below the 32-pixel-high button, so the press does not count as a
    // click.
    bouton.mouseUp (essai::souris (bouton, { 100.0f, 40.0f }, { 100.0f, 16.0f }));   // released below: nothing
    EXPECT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::repos);
    EXPECT_EQ (clics, 0);

    // (195, 31) is the last pixel inside the button, so a click on its edge still counts.
    essai::cliquer (bouton, { 195.0f, 31.0f });
    EXPECT_EQ (processeur.reglageAuto.etat.load(), (int) Auto::ecoute);
    EXPECT_EQ (bouton.libelle, juce::String::fromUTF8 ("LANCE LA LECTURE\xe2\x80\xa6"));
    EXPECT_EQ (clics, 1);

    essai::cliquer (bouton, { 1.0f, 1.0f });   // a click while listening stops
    EXPECT_EQ (bouton.libelle, "AUTO");
    EXPECT_EQ (clics, 2);
}

TEST_F (BoutonAuto, AspectSelonLEtat)
{
    // The dot at (18, 16), the progress bar's row 26 (h − 6.5 .. h − 4).
    etat (Auto::repos, 0, 288000);
    auto im = essai::image (bouton);
    EXPECT_COULEUR (im, 18, 16, CLAIR.pointEteint, 2);
    EXPECT_COULEUR (im, 60, 26, CLAIR.surface, 2);   // no bar

    etat (Auto::echec, 0, 288000);
    EXPECT_COULEUR (essai::image (bouton), 18, 16, CLAIR.pointEteint, 2);

    etat (Auto::applique, 0, 288000);
    im = essai::image (bouton);
    EXPECT_COULEUR (im, 18, 16, identite::texteSurChampagne, 2);
    // t is the position of (6, 4) along the diagonal (195, 31): (1170 + 124) / (38025 + 961),
    // which is about 0.033.
    const float t = (6.0f * 195.0f + 4.0f * 31.0f) / (195.0f * 195.0f + 31.0f * 31.0f);   // pixel (6, 4) on the gradient
    EXPECT_COULEUR (im, 6, 4, identite::champagneClair.interpolatedWith (identite::champagneFonce, t), 3);

    // Half recorded: the bar runs from 34.5 to 34.5 + 151 / 2.
    etat (Auto::ecoute, 144000, 288000);
    im = essai::image (bouton);
    // The half bar ends near x 110, so x 60 falls in the filled accent part and x 150 in the
    // unfilled track.
    EXPECT_COULEUR (im, 60, 26, CLAIR.accent, 2);
    EXPECT_COULEUR (im, 150, 26, CLAIR.contour, 2);
}
} // namespace
