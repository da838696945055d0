// The 35 parameters as a host sees them, their texts, and the settings snapshot.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Looks a parameter up by its ID in the tree and names the ID in the failure message if the lookup
// returns null.
juce::RangedAudioParameter& parametre (MultibandeProcessor& p, const char* id)
{
    auto* r = p.parametres.getParameter (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}
} // namespace

TEST (Parametres, OrdreIdsNomsEtVersion)
{
    MultibandeProcessor p;
    const auto& liste = p.getParameters();
    // ASSERT rather than EXPECT, so a wrong count ends the test before the index loop below reads
    // past the end of the list.
    ASSERT_EQ (liste.size(), 35);

    juce::StringArray ids { "coupe1", "coupe2", "coupe3", "phase", "sortie", "mix", "delta" };
    juce::StringArray noms { "Crossover 1", "Crossover 2", "Crossover 3", "Phase", "Output", "Mix", "Delta" };
    const char* racines[] = { "seuil", "ratio", "attaque", "relache", "gain", "solo", "bypass" };
    const char* mots[] = { "Threshold", "Ratio", "Attack", "Release", "Gain", "Solo", "Bypass" };
    // The expected order is the seven global IDs first, then bands one after another, with seven
    // per band and the band number as a suffix. Example: index 15 is 7 + 1×7 + 1, the second
    // band's second word, so the ID is ratio2 and its name is NOMS_EN[1] followed by "Ratio".
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 7; ++k)
        {
            ids.add (juce::String (racines[k]) + juce::String (b + 1));
            noms.add (juce::String (multibande::ids::NOMS_EN[b]) + " " + mots[k]);
        }

    for (int i = 0; i < 35; ++i)
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (liste[i]);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->getParameterID(), ids[i]) << i;
        // A maximum length of 100 is larger than any expected name, so each name is compared whole
        // and not truncated.
        EXPECT_EQ (r->getName (100), noms[i]) << i;
        // Every parameter must carry version hint 1 and be automatable, and none may be a meta
        // parameter.
        EXPECT_EQ (r->getVersionHint(), 1) << i;
        EXPECT_TRUE (r->isAutomatable());
        EXPECT_FALSE (r->isMetaParameter());
    }
    EXPECT_EQ (ids[7], "seuil1");
    EXPECT_EQ (ids[34], "bypass4");
    EXPECT_EQ (noms[15], "Low Mid Ratio");
    EXPECT_EQ (noms[23], "High Mid Attack");
}

TEST (Parametres, PlagesPasInclinaisonsEtDefauts)
{
    MultibandeProcessor p;
    struct Cas { const char* id; float debut, fin, pas, inclinaison, defaut; const char* label; };
    const Cas cas[] = {
        { "coupe1", 30, 16000, 1, 0.217836305f, 120, "Hz" },
        { "coupe2", 30, 16000, 1, 0.217836305f, 800, "Hz" },
        { "coupe3", 30, 16000, 1, 0.217836305f, 5000, "Hz" },
        { "sortie", -12, 12, 0.1f, 1, 0, "dB" },
        { "mix", 0, 100, 1, 1, 100, "%" },
        { "seuil1", -60, 0, 0.1f, 1, 0, "dB" },
        { "ratio2", 1, 20, 0.01f, 0.375521272f, 2, "" },
        { "attaque1", 0.1f, 300, 0.1f, 0.203214481f, 25, "ms" },
        { "attaque2", 0.1f, 300, 0.1f, 0.203214481f, 15, "ms" },
        { "attaque3", 0.1f, 300, 0.1f, 0.203214481f, 8, "ms" },
        { "attaque4", 0.1f, 300, 0.1f, 0.203214481f, 4, "ms" },
        { "relache1", 10, 3000, 1, 0.251504362f, 250, "ms" },
        { "relache2", 10, 3000, 1, 0.251504362f, 180, "ms" },
        { "relache3", 10, 3000, 1, 0.251504362f, 120, "ms" },
        { "relache4", 10, 3000, 1, 0.251504362f, 80, "ms" },
        { "gain4", -12, 12, 0.1f, 1, 0, "dB" },
    };
    for (const auto& c : cas)
    {
        auto& r = parametre (p, c.id);
        const auto& plage = r.getNormalisableRange();
        EXPECT_EQ (plage.start, c.debut) << c.id;
        EXPECT_EQ (plage.end, c.fin) << c.id;
        EXPECT_EQ (plage.interval, c.pas) << c.id;
        EXPECT_EQ (plage.skew, c.inclinaison) << c.id;
        EXPECT_FALSE (plage.symmetricSkew) << c.id;
        // The default is stored normalised, so it is converted back to the real range before the
        // comparison; FLOAT_EQ absorbs the rounding of that round trip.
        EXPECT_FLOAT_EQ (r.convertFrom0to1 (r.getDefaultValue()), c.defaut) << c.id;
        EXPECT_EQ (r.getLabel(), c.label) << c.id;
    }

    // The centres land at normalised 0.5.
    EXPECT_EQ (parametre (p, "coupe1").convertFrom0to1 (0.5f), 693.0f);
    // The raw range gives start + (end − start) × 0.5^(1/skew): 30 + 15970 × 0.5^(1/0.2178) ≈
    // 692.82. The parameter's own convertFrom0to1 on the line above also snaps to the step of 1,
    // which gives exactly 693. In the same way ratio gives 1 + 19 × 0.5^(1/0.3755) ≈ 4.
    EXPECT_NEAR (parametre (p, "coupe1").getNormalisableRange().convertFrom0to1 (0.5f), 692.82f, 0.01f);
    EXPECT_NEAR (parametre (p, "ratio1").convertFrom0to1 (0.5f), 4.0f, 1e-4f);
    EXPECT_NEAR (parametre (p, "attaque1").convertFrom0to1 (0.5f), 10.0f, 1e-4f);
    EXPECT_NEAR (parametre (p, "relache1").convertFrom0to1 (0.5f), 200.0f, 1e-3f);

    auto* choix = dynamic_cast<juce::AudioParameterChoice*> (p.parametres.getParameter ("phase"));
    ASSERT_NE (choix, nullptr);
    // Normalised 0 selects index 0 ("Zero Latency"), and a new processor starts there.
    EXPECT_EQ (choix->choices, juce::StringArray ({ "Zero Latency", "Linear Phase" }));
    EXPECT_EQ (choix->getIndex(), 0);
    for (const char* id : { "delta", "solo1", "bypass4" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p.parametres.getParameter (id)), nullptr) << id;
}

TEST (Parametres, TextesDesValeurs)
{
    MultibandeProcessor p;
    struct Cas { const char* id; float valeur; const char* texte; };
    const Cas cas[] = {
        { "gain1", 0.0f, "0.0" }, { "gain1", 0.1f, "+0.1" }, { "gain1", -0.1f, "-0.1" },
        { "sortie", 1.5f, "+1.5" }, { "sortie", -3.0f, "-3.0" }, { "sortie", 12.0f, "+12.0" },
        { "seuil2", -60.0f, "-60.0" },
        { "attaque1", 9.9f, "9.9" }, { "attaque1", 10.0f, "10" }, { "attaque1", 4.0f, "4.0" },
        { "relache1", 3000.0f, "3000" }, { "relache3", 250.0f, "250" },
        { "ratio1", 9.94f, "9.9:1" }, { "ratio1", 9.95f, "9.95:1" }, { "ratio1", 1.0f, "1.0:1" },
        { "ratio1", 2.0f, "2.0:1" }, { "ratio1", 12.0f, "12:1" }, { "ratio1", 12.34f, "12.34:1" },
        { "ratio1", 20.0f, "20:1" },
        { "coupe1", 16000.0f, "16000" }, { "coupe2", 120.0f, "120" },
        { "mix", 0.0f, "0" }, { "mix", 100.0f, "100" },
    };
    for (const auto& c : cas)
    {
        auto& r = parametre (p, c.id);
        // getText takes a normalised value, so each real value goes through convertTo0to1, and the
        // parameter maps it back and snaps it to its step before formatting.
        EXPECT_EQ (r.getText (r.convertTo0to1 (c.valeur), 100), c.texte) << c.id << " " << c.valeur;
    }

    // The text functions themselves, between steps and at the rounding edges.
    EXPECT_EQ (multibande::textes::frequence (120.5f, 0), "120"); // halves go to the even neighbour
    EXPECT_EQ (multibande::textes::frequence (121.5f, 0), "122");
    EXPECT_EQ (multibande::textes::decibels (0.04f, 0), "0.0");
    EXPECT_EQ (multibande::textes::temps (9.95f, 0), "10");

    auto& choix = parametre (p, "phase");
    EXPECT_EQ (choix.getText (0.0f, 100), "Zero Latency");
    EXPECT_EQ (choix.getText (1.0f, 100), "Linear Phase");
    auto& interrupteur = parametre (p, "solo2");
    EXPECT_EQ (interrupteur.getText (0.0f, 100), "Off");
    EXPECT_EQ (interrupteur.getText (1.0f, 100), "On");
}

TEST (Reglages, UnArbreNeufDonneLesDefauts)
{
    MultibandeProcessor p;
    const auto r = p.reglagesActuels();
    const multibande::Reglages defaut;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (r.coupes[i], defaut.coupes[i]);
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_EQ (r.bandes[b].seuil, defaut.bandes[b].seuil);
        EXPECT_EQ (r.bandes[b].ratio, defaut.bandes[b].ratio);
        EXPECT_EQ (r.bandes[b].attaque, defaut.bandes[b].attaque);
        EXPECT_EQ (r.bandes[b].relache, defaut.bandes[b].relache);
        EXPECT_EQ (r.bandes[b].gain, defaut.bandes[b].gain);
        EXPECT_EQ (r.bandes[b].solo, defaut.bandes[b].solo);
        EXPECT_EQ (r.bandes[b].bypass, defaut.bandes[b].bypass);
    }
    EXPECT_EQ (r.phase, 0);
    EXPECT_EQ (r.sortie, 0.0f);
    EXPECT_EQ (r.mix, 100.0f);
    EXPECT_FALSE (r.delta);
    EXPECT_EQ (defaut.bandes[3].attaque, 4.0f);
    EXPECT_EQ (defaut.bandes[0].relache, 250.0f);
}

TEST (Reglages, ArrondiAuPasDeChaqueParametre)
{
    // The raw values are written directly, as a host's unsnapped automation could leave them.
    MultibandeProcessor p;
    // The lambdas capture nothing, so they convert to the plain function pointer that reads one
    // field of the snapshot.
    struct Cas { std::atomic<float>* brut; float valeur; float attendu; float (*lire) (const multibande::Reglages&); };
    const Cas cas[] = {
        { p.seuils[0], -12.34f, -12.3f, [] (const multibande::Reglages& r) { return r.bandes[0].seuil; } },
        { p.seuils[0], -12.36f, -12.4f, [] (const multibande::Reglages& r) { return r.bandes[0].seuil; } },
        { p.ratios[1], 2.004f, 2.0f, [] (const multibande::Reglages& r) { return r.bandes[1].ratio; } },
        { p.ratios[1], 2.006f, 2.01f, [] (const multibande::Reglages& r) { return r.bandes[1].ratio; } },
        { p.coupes[1], 799.6f, 800.0f, [] (const multibande::Reglages& r) { return r.coupes[1]; } },
        { p.relaches[2], 80.5f, 81.0f, [] (const multibande::Reglages& r) { return r.bandes[2].relache; } },
        { p.mix, 49.5f, 50.0f, [] (const multibande::Reglages& r) { return r.mix; } },
        { p.sortie, -0.05f, -0.1f, [] (const multibande::Reglages& r) { return r.sortie; } },
    };
    // Each case overwrites the same raw value the previous case used, and then takes a fresh
    // snapshot, so no case depends on a value left over from an earlier one.
    for (const auto& c : cas)
    {
        c.brut->store (c.valeur);
        // The expected values show each reading rounded to its parameter's step: 0.1 for
        // threshold, 0.01 for ratio, 1 for crossover, release and mix. Exact halves round away
        // from zero here (80.5 becomes 81, 49.5 becomes 50), unlike the frequency text above.
        EXPECT_EQ (c.lire (p.reglagesActuels()), c.attendu) << c.valeur;
    }

    // Switches count as on only strictly above 0.5: 0.5 reads false and 0.5001 reads true. The
    // phase value 1.0 becomes choice index 1.
    p.solos[0]->store (0.5f);
    p.delta->store (0.5001f);
    p.phase->store (1.0f);
    const auto r = p.reglagesActuels();
    EXPECT_FALSE (r.bandes[0].solo);
    EXPECT_TRUE (r.delta);
    EXPECT_EQ (r.phase, 1);
}

TEST (Processeur, EtatApresConstruction)
{
    MultibandeProcessor p;
    EXPECT_EQ (p.getName(), "Moxite");
    EXPECT_EQ (p.coupes.size(), 3u);
    // Each per-band pointer table must hold four non-null entries.
    for (auto* v : { &p.seuils, &p.ratios, &p.attaques, &p.relaches, &p.gains, &p.solos, &p.bypass })
    {
        ASSERT_EQ (v->size(), 4u);
        for (auto* ptr : *v)
            EXPECT_NE (ptr, nullptr);
    }
    for (auto* ptr : { p.phase, p.sortie, p.mix, p.delta })
        EXPECT_NE (ptr, nullptr);
    // Before any block runs, no latency is reported and no samples are counted.
    EXPECT_EQ (p.latenceAnnoncee.load(), 0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.echantillons.load(), 0);
    for (auto& v : p.anneauSortie)
        ASSERT_EQ (v.load(), 0.0f);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Entree");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Sortie");
}
