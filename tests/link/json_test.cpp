// The link's JSON: the writer's exact text (the framework's one-line form with raw
// UTF-8 and at most 15 decimal places) and the guards of the reader.

#include "link/Json.h"
#include "tests/link/Charges.h"
#include "tests/link/ChefEssai.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
using velquor::reseau::lireJson;
using velquor::reseau::objet;
using velquor::reseau::texteJson;

std::string ecrit (const juce::var& v) { return texteJson (v).toStdString(); }

TEST (TexteJson, UneLigneAvecLesClesDansLOrdreEtLUtf8Brut)
{
    const auto o = objet ({ { "type", "piste" },
                            { "z", juce::Array<juce::var> { true, false, juce::var(), 7, juce::var ((juce::int64) 1 << 40) } },
                            { "a", objet ({}) },
                            { "vide", juce::Array<juce::var>() },
                            { "piste", juce::String::fromUTF8 ("Chœur « été » 🎸") },
                            { "echappes", juce::String ("\"\\/\b\f\n\r\t") + juce::String::charToString (1) + juce::String::charToString (0x7f) } });

    EXPECT_EQ (ecrit (o), "{\"type\": \"piste\", \"z\": [true, false, null, 7, 1099511627776], \"a\": {}, \"vide\": [], "
                          "\"piste\": \"Ch\xc5\x93ur \xc2\xab \xc3\xa9t\xc3\xa9 \xc2\xbb \xf0\x9f\x8e\xb8\", "
                          "\"echappes\": \"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u007f\"}");

    // What the framework's parser reads back is what was written.
    const auto relu = juce::JSON::parse (texteJson (o));
    EXPECT_EQ (relu["piste"].toString(), o["piste"].toString());
    EXPECT_EQ (relu["echappes"].toString(), o["echappes"].toString());
}

TEST (TexteJson, NombresAuPlus15Decimales)
{
    const struct { double x; const char* texte; } cas[] = {
        { 120.0, "120.0" },
        { -6.020599913279624, "-6.020599913279624" },
        { 0.1, "0.1" },
        { 1.0 / 3.0, "0.333333333333333" },
        { -2.0 / 3.0, "-0.666666666666667" },
        { (double) 0.3236f, "0.323599994182587" },
        { 0.5, "0.5" },
        { 0.00002, "0.00002" },
        { 1234.5678901234567, "1234.567890123457" },
        { 1.0e7, "1.0e7" },
        { -150.0, "-150.0" },
        { 0.0, "0.0" },
        { 1.0e-9, "1.0e-9" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
    };
    for (const auto& c : cas)
        EXPECT_EQ (ecrit (c.x), c.texte) << c.x;
}

TEST (LireJson, RefuseSansAnalyserCeQuiNEstPasUnTexteSain)
{
    auto lire = [] (const std::string& s) { return lireJson (s.data(), s.size()); };

    EXPECT_EQ (lire (R"({"type": "regler", "n": 2})")["n"], juce::var (2));
    EXPECT_TRUE (lire (std::string ("{\"type\": \"regler\"}\0\0\0", 21)).isVoid()); // zero-padded, cut-short frame
    EXPECT_TRUE (lire ("{\"type\": \"\xc3\x28\"}").isVoid());                          // not UTF-8
    EXPECT_TRUE (lire ("").isVoid());
    EXPECT_TRUE (lireJson (nullptr, 0).isVoid());

    const int m = velquor::reseau::PROFONDEUR_MAX;
    EXPECT_TRUE (lire (std::string ((size_t) m, '[') + std::string ((size_t) m, ']')).isArray());
    EXPECT_TRUE (lire (std::string ((size_t) m + 1, '[') + std::string ((size_t) m + 1, ']')).isVoid());
    EXPECT_TRUE (lire (std::string (1000000, '{')).isVoid());

    // Object members, all objects together; colons inside strings are not members.
    auto membres = [] (int n) {
        std::string o = "[{\"a:b\": \"c:d\"}";
        for (int k = 1; k < n; ++k)
            o += ", {\"" + std::to_string (k) + "\": 0}";
        return o + "]";
    };
    const int plus = velquor::reseau::MEMBRES_MAX;
    EXPECT_EQ (lire (membres (plus)).size(), plus);
    EXPECT_TRUE (lire (membres (plus + 1)).isVoid());

    // Brackets inside strings, either quote, are not nesting.
    const std::string crochets (200, '[');
    EXPECT_EQ (lire ("{\"a\": \"" + crochets + "\\\"" + crochets + "\"}")["a"].toString().length(), 401);
    EXPECT_EQ (lire ("[\'" + crochets + "\']")[0].toString().length(), 200);
}
TEST (LireJson, DesClesToujoursNeuvesNeSAccumulentPas)
{
    // Every key read becomes an identifier of the framework's pool, which frees unused ones
    // only every 30 s on its own: a leader sending fresh keys would pile them up until then.
    [[maybe_unused]] const bool pointeNeuve = essai::repartirPointe();
    [[maybe_unused]] const long long avant = essai::pointeMemoire();
    const int n = velquor::reseau::MEMBRES_MAX - 1;
    for (int i = 0; i < 1500; ++i)
    {
        const auto charge = essai::objetLarge (i * n, n);
        ASSERT_TRUE (lireJson (charge.data(), charge.size()).isObject());
    }
   #ifndef __SANITIZE_ADDRESS__ // its quarantine keeps freed blocks resident
    if (pointeNeuve && avant > 0)
    {
        EXPECT_LT (essai::pointeMemoire() - avant, 32ll << 20);
    }
   #endif
}
} // namespace
