// The parameter binding of the link: the list the leader receives and the two
// setters that carry out its "regler" messages, on a real processor.

#include "link/Brancher.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Counts gesture begins and ends separately, so a test can check that every setter call opens
// exactly one gesture and closes it again.
struct Gestes : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++debuts; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++fins; }
    int debuts = 0, fins = 0;
};

struct Liaison : testing::Test
{
    // Scans the freshly built list linearly for the entry whose "id" matches exactly, and returns
    // a void var when none does, so a missing id makes the later string comparisons fail instead
    // of crashing.
    juce::var entree (const char* id)
    {
        const auto liste = velquor::reseau::listeDesParametres (p.parametres);
        for (int i = 0; i < liste.size(); ++i)
            if (liste[i]["id"].toString() == id)
                return liste[i];
        return {};
    }

    // Reads the parameter's plain value straight from the tree, bypassing the list, so the setters
    // are checked against the processor itself.
    float brut (const char* id) { return p.parametres.getRawParameterValue (id)->load(); }

    MultibandeProcessor p;
};

TEST_F (Liaison, LaListeDonneLes35ParametresDansLOrdreDeLHote)
{
    const auto liste = p.membre.listeParametres();
    ASSERT_EQ (liste.size(), 35);

    // Expected host order: the seven global parameters first, then the seven per-band roots
    // repeated for bands 1 to 4, giving 7 + 4 × 7 = 35 ids.
    std::vector<std::string> ids { "coupe1", "coupe2", "coupe3", "phase", "sortie", "mix", "delta" };
    for (int n = 1; n <= 4; ++n)
        for (const char* racine : { "seuil", "ratio", "attaque", "relache", "gain", "solo", "bypass" })
            ids.push_back (racine + std::to_string (n));
    for (int i = 0; i < 35; ++i)
    {
        EXPECT_EQ (liste[i]["id"].toString().toStdString(), ids[(size_t) i]);
        // The serialized text must start with the id key, so key order in the JSON is part of what
        // is checked, not only the set of keys.
        EXPECT_EQ (velquor::reseau::texteJson (liste[i]).toStdString().rfind ("{\"id\": ", 0), 0u);
        EXPECT_EQ (liste[i].getDynamicObject()->getProperties().size(), 6);
    }

    const auto premier = liste[0];
    EXPECT_EQ (premier["nom"].toString(), "Crossover 1");
    EXPECT_NEAR ((double) premier["valeur"], 0.3236, 1e-4);
    EXPECT_EQ ((double) premier["brut"], 120.0);
    EXPECT_EQ (premier["texte"].toString(), "120 Hz");
    EXPECT_EQ ((int) premier["pas"], 2147483647);

    EXPECT_EQ (liste[3]["texte"].toString(), "Zero Latency");
    EXPECT_EQ ((int) liste[3]["pas"], 2);
    EXPECT_EQ (liste[34]["nom"].toString(), "High Bypass");
    EXPECT_EQ (liste[34]["texte"].toString(), "Off");
    EXPECT_EQ ((int) liste[34]["pas"], 2);

    const struct { const char* id; const char* texte; } textes[] = {
        { "sortie", "0.0 dB" }, { "mix", "100 %" }, { "ratio1", "2.0:1" }, { "attaque1", "25 ms" },
        { "relache4", "80 ms" }, { "seuil2", "0.0 dB" }, { "delta", "Off" },
    };
    for (const auto& t : textes)
        EXPECT_EQ (entree (t.id)["texte"].toString(), t.texte) << t.id;
}

TEST_F (Liaison, ChaqueReglerEstUnGesteCompletBorneAuParametre)
{
    Gestes gestes;
    p.addListener (&gestes);

    // The flag selects reglerBrut, which takes a plain value, or reglerValeur, which takes a
    // normalized one. Out-of-range inputs clamp: gain2 at 30 lands on 12, mix at 1.5 lands on 100.
    // Ratio 3.456 snaps to 3.46.
    const struct { bool enBrut; const char* id; float valeur; const char* cible; float attendu; } cas[] = {
        { true, "gain2", 30.0f, "gain2", 12.0f },    { true, "gain2", -30.0f, "gain2", -12.0f },
        { false, "mix", 1.5f, "mix", 100.0f },       { false, "mix", -1.0f, "mix", 0.0f },
        { true, "ratio1", 3.456f, "ratio1", 3.46f }, { true, "phase", 1.0f, "phase", 1.0f },
        { true, "solo3", 1.0f, "solo3", 1.0f },      { false, "sortie", 0.75f, "sortie", 6.0f },
        { true, "coupe2", 1.0e9f, "coupe2", 16000.0f },
        { true, "solo2", 0.7f, "solo2", 1.0f },      { true, "solo2", 0.3f, "solo2", 0.0f }, // a switch snaps to 0 or 1
    };
    int gestesAttendus = 0;
    for (const auto& c : cas)
    {
        (c.enBrut ? p.membre.reglerBrut : p.membre.reglerValeur) (c.id, c.valeur);
        EXPECT_NEAR (brut (c.cible), c.attendu, 1e-4) << c.id << " " << c.valeur;
        // The counters rise by exactly one per call, and begins always equal ends, so each setter
        // wraps its change in a single complete gesture.
        EXPECT_EQ (gestes.debuts, ++gestesAttendus);
        EXPECT_EQ (gestes.fins, gestesAttendus);
    }
    // The list is rebuilt from current state, so after the cases it shows the last values the
    // setters left.
    EXPECT_EQ (entree ("gain2")["texte"].toString(), "-12.0 dB");
    EXPECT_EQ ((double) entree ("gain2")["brut"], -12.0);
    EXPECT_EQ ((double) entree ("mix")["valeur"], 0.0);
    EXPECT_EQ (entree ("phase")["texte"].toString(), "Linear Phase");
    EXPECT_EQ (entree ("solo3")["texte"].toString(), "On");
    EXPECT_EQ ((double) entree ("solo2")["valeur"], 0.0);

    // Another case, an unknown ID or a value that is not a number: nothing, not even a gesture.
    auto avant = velquor::reseau::texteJson (p.membre.listeParametres());
    // Ids are matched case-sensitively, and a NaN value is refused. None of these calls may start
    // a gesture or alter any entry of the list.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.membre.reglerBrut ("Gain2", 5.0f);
    p.membre.reglerValeur ("MIX", 0.5f);
    p.membre.reglerBrut ("inconnu", 5.0f);
    p.membre.reglerValeur ("", 0.5f);
    p.membre.reglerBrut ("gain1", nan);
    p.membre.reglerValeur ("gain1", nan);
    EXPECT_EQ (gestes.debuts, gestesAttendus);
    EXPECT_EQ (velquor::reseau::texteJson (p.membre.listeParametres()), avant);

    // The fixture's processor outlives this local listener, so it must be detached before the
    // listener is destroyed.
    p.removeListener (&gestes);
}
} // namespace
