// The Auto controller driven through its own timer on the running message loop,
// with a small processor of the test's own and an analysis function that only
// records what it was given; last, the controller inside the real processor.
// One file because every case walks the same transition table.
#include "autosetting/Auto.h"
#include "autosetting/EssaiAuto.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>

using velquor::autoreglage::Auto;
using velquor::autoreglage::Resultat;
using namespace essai;

namespace
{
// Each case moves an Auto through repos, ecoute, calcul, applique and echec using clicks, prepares
// and fed audio. Time advances only when a test adds to `maintenant`, and each analysis answers
// with whatever `reponse` holds at that moment. Fixture cases use `a`, which SetUp wires. Table
// cases build a fresh Auto per row and wire it with `installer`. Status texts are read back
// through `message` and compared exactly, so these three strings must match the controller's
// wording character for character.
const juce::String PAS_PRET = utf8 ("Auto : le plugin n'est pas encore prêt : relance la lecture.");
const juce::String RIEN_ENTENDU = utf8 ("Auto : je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto.");
const juce::String CALCUL_ECHOUE = utf8 ("Auto : le calcul a échoué.");

class ControleurAuto : public testing::Test
{
protected:
    // Only `a` is wired here: every Auto built inside a test must call installer itself, or it
    // keeps Auto's default clock and analysis.
    void SetUp() override { installer (a); }

    /** Clock under the test's control, and an analysis that keeps what it received. */
    void installer (Auto& x)
    {
        // Captures this, so every clock read sees the current `maintenant`; tests move it in
        // milliseconds, as the 25000 step for the 25 s limit shows.
        x.horloge = [this] { return maintenant; };
        // Copies the buffer and rate so a test can check exactly what was handed over; `appels` is
        // atomic because this runs on the thread started through demarrerFil, as the
        // failing-thread case shows by never reaching it.
        x.calculer = [this] (juce::AudioBuffer<float> const& b, double fs)
        {
            vu.makeCopyOf (b);
            fsVu = fs;
            ++appels;
            return reponse;
        };
    }

    /** Prepared at 1000 Hz (6000 samples, 2 s = 2000), listening. */
    void ecouterA (Auto& x, double fs = 1000.0)
    {
        x.preparer (fs, 2);
        x.cliquer (proc.arbre);
        // ASSERT_EQ in a void helper only returns from the helper, so the calling test carries on
        // after a failed check here.
        ASSERT_EQ (x.etat.load(), Auto::ecoute);
    }

    Processeur proc;
    Auto a;
    double maintenant = 1000.0;
    // Returned by every analysis call, so a test fills its reglages, resume or erreur before
    // feeding the audio that triggers the analysis.
    Resultat reponse;
    juce::AudioBuffer<float> vu;
    double fsVu = 0.0;
    std::atomic<int> appels { 0 };
};

// Row one is not prepared but has an analysis; row two is prepared but has none. Both must give
// the same not-ready failure with no timer and no listening, yet the click still records the tree
// in `parametres`.
TEST_F (ControleurAuto, UnClicSansEnregistrementNiAnalyseEchoue)
{
    struct Cas { bool prepare; bool analyse; };
    for (auto cas : { Cas { false, true }, Cas { true, false } })
    {
        Auto x;
        installer (x);
        if (! cas.analyse)
            x.calculer = nullptr;
        if (cas.prepare)
            x.preparer (1000.0, 2);

        x.cliquer (proc.arbre);
        EXPECT_EQ (x.etat.load(), Auto::echec);
        EXPECT_EQ (message (x), PAS_PRET);
        EXPECT_FALSE (x.isTimerRunning());
        EXPECT_FALSE (x.enEcoute.load());
        EXPECT_EQ (x.parametres, &proc.arbre);
    }

    // Once ready, the click after a failure listens.
    a.cliquer (proc.arbre);
    // SetUp never prepared `a`, so its first click fails exactly like the first row.
    ASSERT_EQ (a.etat.load(), Auto::echec);
    a.preparer (1000.0, 2);
    a.cliquer (proc.arbre);
    EXPECT_EQ (a.etat.load(), Auto::ecoute);
    EXPECT_TRUE (a.isTimerRunning());
    EXPECT_EQ (message (a), juce::String());
    // The start instant is the clock at the click, 1000.0 here, and the 25 s limit counts from it.
    EXPECT_EQ (a.instantDebut, maintenant);
}

TEST_F (ControleurAuto, LeSilenceNEstPasEnregistreEtEchoueA25Secondes)
{
    ecouterA (a);

    // 0.000999 is under the 0.001 floor, so none of these samples is kept, and the cleared buffer
    // adds none either.
    nourrirConstant (a, 0.000999f);
    juce::AudioBuffer<float> efface (2, 100);
    efface.clear();
    a.ecouter (efface);
    EXPECT_EQ (a.enregistres.load(), 0);

    nourrirConstant (a, -0.001f); // a peak of exactly 0.001 counts
    EXPECT_EQ (a.enregistres.load(), 100);

    // 24999.9 ms after the start the limit is not reached. The next 0.1 makes exactly 25000, and
    // the following tick fails.
    maintenant += 24999.9;
    laisserTourner();
    EXPECT_EQ (a.etat.load(), Auto::ecoute);
    EXPECT_TRUE (a.enEcoute.load());

    maintenant += 0.1;
    ASSERT_TRUE (attendre ([&] { return a.etat.load() == Auto::echec; }));
    EXPECT_EQ (message (a), RIEN_ENTENDU);
    EXPECT_FALSE (a.enEcoute.load());
    EXPECT_FALSE (a.isTimerRunning());
    // Nothing was recorded, so the analysis is never called and the failure is the nothing-heard
    // one.
    EXPECT_EQ (appels.load(), 0);
}

TEST_F (ControleurAuto, DeuxSecondesExactesSuffisentUnEchantillonDeMoinsNon)
{
    // Two seconds is the minimum. At 1000 Hz that is 2000 samples: 2000 is analysed and 1999
    // fails. At 1000.7 Hz it is 2001.4 samples: 2001 is analysed and 2000 fails. Moving the clock
    // 25000 ends listening, so short rows reach the decision.
    struct Cas { double fs; int n; bool calcule; };
    for (auto cas : { Cas { 1000.0, 2000, true }, Cas { 1000.0, 1999, false },
                      Cas { 1000.7, 2001, true }, Cas { 1000.7, 2000, false } })
    {
        SCOPED_TRACE (juce::String (cas.fs) + " Hz, " + juce::String (cas.n));
        Auto x;
        installer (x);
        // `appels` and `reponse` belong to the fixture and are shared by all rows, so they are
        // reset per row.
        appels = 0;
        reponse.resume = "fait";
        ecouterA (x, cas.fs);
        nourrir (x, cas.n);
        maintenant += 25000.0;

        ASSERT_TRUE (attendre ([&] { return x.etat.load() == Auto::applique || x.etat.load() == Auto::echec; }));
        if (cas.calcule)
        {
            EXPECT_EQ (x.etat.load(), Auto::applique);
            EXPECT_EQ (vu.getNumSamples(), cas.n);
            EXPECT_EQ (fsVu, cas.fs);
            EXPECT_EQ (message (x), "fait");
        }
        else
        {
            EXPECT_EQ (message (x), RIEN_ENTENDU);
            EXPECT_EQ (appels.load(), 0);
        }
    }
}

TEST_F (ControleurAuto, UnEnregistrementPleinLanceLAnalyseSansAttendre)
{
    reponse.resume = utf8 ("Résumé");
    ecouterA (a);
    // The recorder holds 6000 samples at 1000 Hz, so the extra 50 are dropped. Listening stops at
    // once, and the analysis starts with the clock never moved.
    nourrir (a, 6050);
    EXPECT_EQ (a.enregistres.load(), 6000);
    EXPECT_FALSE (a.enEcoute.load());

    ASSERT_TRUE (attendre ([&] { return a.etat.load() == Auto::applique; }));
    EXPECT_EQ (appels.load(), 1);
    EXPECT_EQ (fsVu, 1000.0);
    ASSERT_EQ (vu.getNumChannels(), 2);
    ASSERT_EQ (vu.getNumSamples(), 6000);
    // Every 7th sample of both channels must equal the `signal` pattern that the feed wrote, so
    // the analysis saw the recording unchanged.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 6000; k += 7)
            ASSERT_EQ (vu.getSample (c, k), signal (c, k)) << c << " " << k;
    EXPECT_EQ (message (a), utf8 ("Résumé"));
    EXPECT_FALSE (a.isTimerRunning());
    // After applique the result flag is down again, so the same result cannot be applied twice.
    EXPECT_FALSE (a.resultatPret.load());
}

TEST_F (ControleurAuto, UnClicPendantLEcouteArrete)
{
    ecouterA (a);
    nourrir (a, 500);
    // A click while listening returns to repos. Later audio is not kept (the count stays 500), and
    // 30 s on the clock triggers nothing.
    a.cliquer (proc.arbre);

    EXPECT_EQ (a.etat.load(), Auto::repos);
    EXPECT_EQ (message (a), utf8 ("Auto arrêté."));
    EXPECT_FALSE (a.isTimerRunning());
    nourrir (a, 500);
    EXPECT_EQ (a.enregistres.load(), 500);
    maintenant += 30000.0;
    laisserTourner();
    EXPECT_EQ (a.etat.load(), Auto::repos);
    EXPECT_EQ (appels.load(), 0);

    a.cliquer (proc.arbre); // listens anew from zero
    EXPECT_EQ (a.etat.load(), Auto::ecoute);
    EXPECT_EQ (a.enregistres.load(), 0);
    EXPECT_EQ (message (a), juce::String());
}

TEST_F (ControleurAuto, UnClicPendantLeCalculNeChangeRien)
{
    std::atomic<bool> entre { false }, libere { false };
    reponse.reglages = { { "seuil1", -10.0f } };
    reponse.resume = "fait";
    // Blocks in calcul, polling `libere` up to 1000 times 5 ms (about 5 s), so the click below
    // lands while the analysis is running.
    a.calculer = [&] (juce::AudioBuffer<float> const&, double)
    {
        entre = true;
        for (int i = 0; i < 1000 && ! libere.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return reponse;
    };
    ecouterA (a);
    nourrir (a, 6000);
    ASSERT_TRUE (attendre ([&] { return entre.load(); }));
    ASSERT_EQ (a.etat.load(), Auto::calcul);

    a.cliquer (proc.arbre);
    laisserTourner();
    EXPECT_EQ (a.etat.load(), Auto::calcul);
    EXPECT_TRUE (a.isTimerRunning());
    EXPECT_EQ (message (a), juce::String());
    // seuil1 is still 0 because settings are only applied once the analysis has returned.
    EXPECT_EQ (proc.brut ("seuil1"), 0.0f);

    libere = true;
    ASSERT_TRUE (attendre ([&] { return a.etat.load() == Auto::applique; }));
    EXPECT_NEAR (proc.brut ("seuil1"), -10.0f, 1e-4f);
}

TEST_F (ControleurAuto, AppliquerPuisAnnulerRemetLesValeursDAvant)
{
    // ratio1 starts at 3 so the undo has a value other than the default to restore.
    proc.arbre.getParameter ("ratio1")->setValueNotifyingHost (proc.arbre.getParameter ("ratio1")->convertTo0to1 (3.0f));
    // "inconnu" is not in the tree and is skipped, so these five settings leave four saved values.
    reponse.reglages = { { "seuil1", -20.0f }, { "inconnu", 3.0f }, { "ratio1", 4.0f }, { "solo1", 1.0f }, { "mix", 50.0f } };
    reponse.resume = "fait";
    ecouterA (a);
    nourrir (a, 6000);
    // Cleared after feeding, so the journal holds only what applying the result records.
    proc.journal.clear();
    ASSERT_TRUE (attendre ([&] { return a.etat.load() == Auto::applique; }));

    // Previous values of the known IDs only, in the result's order.
    ASSERT_EQ (a.reglagesAvant.size(), 4u);
    EXPECT_EQ (a.reglagesAvant[0].first, "seuil1");
    EXPECT_NEAR (a.reglagesAvant[0].second, 0.0f, 1e-4f);
    EXPECT_EQ (a.reglagesAvant[1].first, "ratio1");
    EXPECT_NEAR (a.reglagesAvant[1].second, 3.0f, 1e-4f);
    EXPECT_EQ (a.reglagesAvant[2].first, "solo1");
    EXPECT_EQ (a.reglagesAvant[3].first, "mix");
    EXPECT_NEAR (a.reglagesAvant[3].second, 100.0f, 1e-4f);

    EXPECT_NEAR (proc.brut ("seuil1"), -20.0f, 1e-4f);
    EXPECT_NEAR (proc.brut ("ratio1"), 4.0f, 1e-4f);
    EXPECT_EQ (proc.brut ("solo1"), 1.0f);
    EXPECT_NEAR (proc.brut ("mix"), 50.0f, 1e-4f);
    EXPECT_EQ (message (a), "fait");
    // Three entries per applied parameter, indexed 0 to 3 in the result's order; the undo below
    // must produce the same twelve.
    const juce::StringArray attendu { "debut 0", "valeur 0", "fin 0", "debut 1", "valeur 1", "fin 1",
                                      "debut 2", "valeur 2", "fin 2", "debut 3", "valeur 3", "fin 3" };
    EXPECT_EQ (proc.journal, attendu);

    // The user moves a control since; the undo still restores the value from before the Auto.
    proc.arbre.getParameter ("seuil1")->setValueNotifyingHost (proc.arbre.getParameter ("seuil1")->convertTo0to1 (-5.0f));
    proc.journal.clear();
    // A click in applique restores the saved values and returns to repos, dropping them.
    a.cliquer (proc.arbre);
    EXPECT_EQ (a.etat.load(), Auto::repos);
    EXPECT_TRUE (a.reglagesAvant.empty());
    EXPECT_EQ (message (a), utf8 ("Réglages d'avant l'Auto remis."));
    EXPECT_NEAR (proc.brut ("seuil1"), 0.0f, 1e-4f);
    EXPECT_NEAR (proc.brut ("ratio1"), 3.0f, 1e-4f);
    EXPECT_EQ (proc.brut ("solo1"), 0.0f);
    EXPECT_NEAR (proc.brut ("mix"), 100.0f, 1e-4f);
    EXPECT_EQ (proc.journal, attendu);
    EXPECT_FALSE (a.isTimerRunning());

    // After an undo, the next click listens again.
    a.cliquer (proc.arbre);
    EXPECT_EQ (a.etat.load(), Auto::ecoute);
}

TEST_F (ControleurAuto, LesValeursSontBorneesALaPlageEtAuPas)
{
    struct Cas { char const* id; float valeur; float pose; };
    // Worked bounds: seuil1 stays within -60 to 0 on a 0.1 step (-12.34 becomes -12.3), ratio1
    // within 1 to 20, mix within 0 to 100, and solo1 7 becomes 1.
    const Cas table[] { { "seuil1", -100.0f, -60.0f }, { "seuil1", 5.0f, 0.0f }, { "seuil1", -12.34f, -12.3f },
                        { "ratio1", 50.0f, 20.0f }, { "ratio1", 0.2f, 1.0f }, { "mix", 150.0f, 100.0f },
                        { "mix", -3.0f, 0.0f }, { "solo1", 7.0f, 1.0f } };

    a.poser ({ { "seuil1", -30.0f } }); // no tree yet: nothing happens
    EXPECT_EQ (proc.brut ("seuil1"), 0.0f);

    // Set directly without a click, so poser writes to the tree without starting a listen.
    a.parametres = &proc.arbre;
    for (auto const& cas : table)
    {
        a.poser ({ { cas.id, cas.valeur } });
        EXPECT_NEAR (proc.brut (cas.id), cas.pose, 1e-4f) << cas.id << " " << cas.valeur;
    }
}

TEST_F (ControleurAuto, PreparerPendantLEcouteArreteSeulementSiQuelqueChoseChange)
{
    struct Cas { double fs; int canaux; bool arrete; };
    // 999.9 Hz counts as no change from 1000.0, and 3 channels as 2, since the recorder keeps at
    // most 2. Recording goes on to 500 + 300 = 800. Rates of 1000.4 and 998.0 Hz, or 1 channel,
    // empty the recording and stop feeding, while etat stays ecoute.
    for (auto cas : { Cas { 999.9, 2, false }, Cas { 999.9, 3, false }, Cas { 1000.4, 2, true },
                      Cas { 998.0, 2, true }, Cas { 1000.0, 1, true } })
    {
        SCOPED_TRACE (juce::String (cas.fs) + " Hz, " + juce::String (cas.canaux));
        Auto x;
        installer (x);
        ecouterA (x);
        nourrir (x, 500);
        x.preparer (cas.fs, cas.canaux);
        nourrir (x, 300);

        EXPECT_EQ (x.etat.load(), Auto::ecoute);
        if (cas.arrete)
        {
            EXPECT_EQ (x.enregistres.load(), 0);
            EXPECT_FALSE (x.enEcoute.load());
            EXPECT_EQ (x.frequence, cas.fs);
            EXPECT_EQ (x.enregistrement.getNumChannels(), cas.canaux < 2 ? 1 : 2);
            // The stopped listen still ends by the 25 s limit; the clock is then put back because
            // `maintenant` is shared with the next rows.
            maintenant += 25000.0;
            ASSERT_TRUE (attendre ([&] { return x.etat.load() == Auto::echec; }));
            EXPECT_EQ (message (x), RIEN_ENTENDU);
            maintenant -= 25000.0;
        }
        else
        {
            EXPECT_EQ (x.enregistres.load(), 800);
            EXPECT_TRUE (x.enEcoute.load());
            EXPECT_EQ (x.frequence, 1000.0);
        }
    }
}

TEST_F (ControleurAuto, LesCanauxDEntreeRemplissentLEnregistrement)
{
    // Mono into stereo fills both channels alike; stereo into mono keeps the first.
    struct Cas { int entree; int enregistrement; };
    // Rows: a mono input into a stereo recorder, and a stereo input into a mono recorder, 250
    // samples each.
    for (auto cas : { Cas { 1, 2 }, Cas { 2, 1 } })
    {
        Auto x;
        installer (x);
        x.preparer (1000.0, cas.enregistrement);
        x.cliquer (proc.arbre);
        nourrir (x, 250, cas.entree);
        ASSERT_EQ (x.enregistres.load(), 250);
        for (int c = 0; c < cas.enregistrement; ++c)
            for (int k = 0; k < 250; ++k)
                ASSERT_EQ (x.enregistrement.getSample (c, k), signal (0, k)) << c << " " << k;
    }
}

TEST_F (ControleurAuto, UneAnalyseEnErreurOuQuiLeveEchoueSansRienPoser)
{
    struct Cas { bool leve; char const* erreur; juce::String attendu; };
    // An analysis error is shown as "Auto : " + reason + "."; a throwing analysis gives the
    // generic failure. In both cases seuil1 stays untouched and nothing is saved for undo.
    for (auto const& cas : { Cas { false, "trop court", "Auto : trop court." }, Cas { true, "", CALCUL_ECHOUE } })
    {
        Auto x;
        installer (x);
        reponse.reglages = { { "seuil1", -30.0f } };
        reponse.erreur = cas.erreur;
        if (cas.leve)
            x.calculer = [] (juce::AudioBuffer<float> const&, double) -> Resultat { throw std::runtime_error ("panne"); };
        ecouterA (x);
        nourrir (x, 6000);

        ASSERT_TRUE (attendre ([&] { return x.etat.load() == Auto::echec; }));
        EXPECT_EQ (message (x), cas.attendu);
        EXPECT_EQ (proc.brut ("seuil1"), 0.0f);
        EXPECT_TRUE (x.reglagesAvant.empty());
        EXPECT_FALSE (x.isTimerRunning());
    }
}

TEST_F (ControleurAuto, UnFilQuiNePeutDemarrerFaitEchouerLeCalcul)
{
    // Throws the same system_error std::thread throws when no thread can be made; the analysis
    // never runs and filCalcul must stay non-joinable.
    a.demarrerFil = [] (std::function<void()>) -> std::thread
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); };
    ecouterA (a);
    nourrir (a, 6000);

    ASSERT_TRUE (attendre ([&] { return a.etat.load() == Auto::echec; }));
    EXPECT_EQ (message (a), CALCUL_ECHOUE);
    EXPECT_FALSE (a.isTimerRunning());
    EXPECT_FALSE (a.filCalcul.joinable());
    EXPECT_EQ (appels.load(), 0);

    // Threads are back: the next click records and analyses as usual.
    a.demarrerFil = Auto().demarrerFil;
    a.cliquer (proc.arbre);
    nourrir (a, 6000);
    ASSERT_TRUE (attendre ([&] { return a.etat.load() == Auto::applique; }));
    EXPECT_EQ (appels.load(), 1);
}

TEST_F (ControleurAuto, LaDestructionAttendLaFinDuCalcul)
{
    std::atomic<bool> entre { false }, fini { false };
    {
        Auto x;
        installer (x);
        // Sleeps 200 ms; `x` leaves scope while this runs, so `fini` being true afterwards shows
        // the destructor waited for the worker.
        x.calculer = [&] (juce::AudioBuffer<float> const&, double)
        {
            entre = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            fini = true;
            return Resultat {};
        };
        ecouterA (x);
        nourrir (x, 6000);
        ASSERT_TRUE (attendre ([&] { return entre.load(); }));
    }
    EXPECT_TRUE (fini.load());
}
} // namespace

namespace
{
TEST (AutoProcesseur, LeProcesseurEnregistreSonEntreeAppliqueLAnalyseEtRemet)
{
    MultibandeProcessor p;
    // At 48000 Hz both controllers get a stereo recorder of 288000 samples, 6 s.
    p.prepareToPlay (48000.0, 512);
    for (auto* x : { &p.reglageAuto, &p.ecouteChef.reglageAuto })
    {
        EXPECT_EQ (x->enregistrement.getNumChannels(), 2);
        EXPECT_EQ (x->enregistrement.getNumSamples(), 288000);
    }
    const auto avant = valeurs (p);
    auto musique = rafales (48000.0, 6.0);

    // Half played, half bypassed by the host: both callbacks feed the recorder with the raw input.
    p.reglageAuto.cliquer (p.parametres);
    // Both halves wrap musique's channel pointers at offsets 0 and 144000 rather than copying; the
    // second half is passed bypassed.
    jouer (p, juce::AudioBuffer<float> (musique.getArrayOfWritePointers(), 2, 0, 144000));
    jouer (p, juce::AudioBuffer<float> (musique.getArrayOfWritePointers(), 2, 144000, 144000), true);
    ASSERT_EQ (p.reglageAuto.enregistres.load(), 288000);
    // The leader's controller was not clicked, so it records nothing from the same callbacks.
    EXPECT_EQ (p.ecouteChef.reglageAuto.enregistres.load(), 0);
    for (int k = 0; k < 288000; k += 997)
        ASSERT_EQ (p.reglageAuto.enregistrement.getSample (1, k), musique.getSample (1, k)) << k;

    // Waits up to 20000 for the real analysis, then requires applique, printing the message on
    // failure.
    ASSERT_TRUE (attendre ([&] { return p.reglageAuto.etat.load() != Auto::calcul && p.reglageAuto.etat.load() != Auto::ecoute; }, 20000));
    ASSERT_EQ (p.reglageAuto.etat.load(), Auto::applique) << message (p.reglageAuto);
    // 31 values are saved, one per setting the real result gives.
    EXPECT_EQ (p.reglageAuto.reglagesAvant.size(), 31u);
    EXPECT_TRUE (message (p.reglageAuto).isNotEmpty());
    const auto apres = valeurs (p);
    EXPECT_NE (apres, avant);
    for (int i = 0; i < 4; ++i) // crossovers and split mode stay
        EXPECT_EQ (apres[(size_t) i], avant[(size_t) i]) << i;

    // A click in applique restores everything to within 1e-4 of the values before.
    p.reglageAuto.cliquer (p.parametres);
    const auto remis = valeurs (p);
    ASSERT_EQ (remis.size(), avant.size());
    for (size_t i = 0; i < avant.size(); ++i)
        EXPECT_NEAR (remis[i], avant[i], 1e-4f) << i;
}
} // namespace
