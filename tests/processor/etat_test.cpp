// The saved state: its exact bytes, the restore, and every block that must be refused.

#include "AssertionsAttendues.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
// Returns the bytes getStateInformation writes for the processor's current parameters.
juce::MemoryBlock sauver (MultibandeProcessor& p)
{
    juce::MemoryBlock bloc;
    p.getStateInformation (bloc);
    return bloc;
}

// Skips the 8-byte header (4-byte magic and 4-byte length) and the trailing zero byte, leaving the
// XML text. It needs a block of at least 9 bytes.
std::string texteDe (const juce::MemoryBlock& bloc)
{
    return std::string (static_cast<const char*> (bloc.getData()) + 8, bloc.getSize() - 9);
}

// Builds a block in the saved state's layout: a 4-byte magic, a 4-byte length, the XML and a
// closing zero byte. The length is given separately so tests can make it disagree with the text.
juce::MemoryBlock blocAvec (const std::string& xml, int longueur)
{
    juce::MemoryBlock bloc;
    juce::MemoryOutputStream sortie (bloc, false);
    sortie.writeInt (0x21324356);
    sortie.writeInt (longueur);
    sortie.write (xml.data(), xml.size());
    sortie.writeByte (0);
    sortie.flush();
    return bloc;
}

// Same layout with a length that matches the text.
juce::MemoryBlock blocAvec (const std::string& xml)
{
    return blocAvec (xml, (int) xml.size());
}

// Real, unnormalised values keyed by parameter ID. Parameters that are not ranged are left out, so
// equal maps mean equal ranged parameters.
std::map<juce::String, float> valeurs (MultibandeProcessor& p)
{
    std::map<juce::String, float> v;
    for (auto* param : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (param))
            v[r->getParameterID()] = r->convertFrom0to1 (r->getValue());
    return v;
}

// The declaration line every expected state text begins with, including its trailing space.
const char* const ENTETE = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
} // namespace

TEST (Etat, OctetsDUneInstanceNeuve)
{
    MultibandeProcessor p;
    const auto bloc = sauver (p);
    ASSERT_GT (bloc.getSize(), 9u);

    const auto* octets = static_cast<const uint8_t*> (bloc.getData());
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (octets), 4), "VC2!");
    // The length is read little-endian from bytes 4 to 7 and must equal the block size minus 9: 4
    // magic, 4 length and 1 trailing zero.
    const uint32_t longueur = (uint32_t) octets[4] | (uint32_t) octets[5] << 8 | (uint32_t) octets[6] << 16 | (uint32_t) octets[7] << 24;
    EXPECT_EQ (longueur, bloc.getSize() - 9);
    EXPECT_EQ (octets[bloc.getSize() - 1], 0);

    // Fresh tree: elements sorted by ID, values in the framework's double text. A default
    // passes once through the skewed normalised range, so 15 ms is stored as the float the
    // round trip gives; the text is checked against that value.
    const std::map<std::string, std::string> defauts = {
        { "attaque1", "25.0" }, { "attaque2", juce::var ((double) p.parametres.getParameter ("attaque2")->convertFrom0to1 (p.parametres.getParameter ("attaque2")->getDefaultValue())).toString().toStdString() }, { "attaque3", "8.0" }, { "attaque4", "4.0" },
        { "bypass1", "0.0" }, { "bypass2", "0.0" }, { "bypass3", "0.0" }, { "bypass4", "0.0" },
        { "coupe1", "120.0" }, { "coupe2", "800.0" }, { "coupe3", "5000.0" }, { "delta", "0.0" },
        { "gain1", "0.0" }, { "gain2", "0.0" }, { "gain3", "0.0" }, { "gain4", "0.0" }, { "mix", "100.0" },
        { "phase", "0.0" }, { "ratio1", "2.0" }, { "ratio2", "2.0" }, { "ratio3", "2.0" }, { "ratio4", "2.0" },
        { "relache1", "250.0" }, { "relache2", "180.0" }, { "relache3", "120.0" }, { "relache4", "80.0" },
        { "seuil1", "0.0" }, { "seuil2", "0.0" }, { "seuil3", "0.0" }, { "seuil4", "0.0" },
        { "solo1", "0.0" }, { "solo2", "0.0" }, { "solo3", "0.0" }, { "solo4", "0.0" }, { "sortie", "0.0" },
    };
    // Guards against a parameter being left out. Since std::map iterates sorted by key, the loop
    // below builds the elements in ID order.
    ASSERT_EQ (defauts.size(), 35u);
    std::string attendu = std::string (ENTETE) + "<MOXITE>";
    for (const auto& [id, valeur] : defauts)
        attendu += "<PARAM id=\"" + id + "\" value=\"" + valeur + "\"/>";
    attendu += "</MOXITE>";
    EXPECT_EQ (texteDe (bloc), attendu);

    // Restoring it changes nothing.
    const auto avant = valeurs (p);
    p.setStateInformation (bloc.getData(), (int) bloc.getSize());
    EXPECT_EQ (valeurs (p), avant);
}

TEST (Etat, AllerRetourEntreDeuxInstances)
{
    MultibandeProcessor a, b;
    a.parametres.getParameter ("seuil3")->setValueNotifyingHost (0.25f);
    a.parametres.getParameter ("phase")->setValueNotifyingHost (1.0f);
    a.parametres.getParameter ("coupe2")->setValueNotifyingHost (0.7f);
    const auto bloc = sauver (a);
    b.setStateInformation (bloc.getData(), (int) bloc.getSize());
    // Three normalised changes, including a full switch of "phase", must come back as the same
    // real values in a second instance.
    EXPECT_EQ (valeurs (b), valeurs (a));
    // Restoring Linear Phase reports no latency by itself: the next block or prepare does.
    EXPECT_EQ (b.getLatencySamples(), 0);
}

TEST (Etat, BlocsRefuses)
{
    const std::string valide = std::string (ENTETE) + "<MOXITE><PARAM id=\"mix\" value=\"40.0\"/></MOXITE>";
    const auto bon = blocAvec (valide);

    struct Cas { const char* nom; juce::MemoryBlock bloc; };
    std::vector<Cas> cas;
    // Each case gets a fresh processor, so a refused block must leave the defaults exactly as they
    // were. Eight bytes holds a header and nothing else.
    cas.push_back ({ "8 bytes", juce::MemoryBlock (bon.getData(), 8) });
    auto sansMagie = bon;
    static_cast<char*> (sansMagie.getData())[0] = 'X';
    cas.push_back ({ "no magic", sansMagie });
    // A zero or negative length must refuse the block even though the XML that follows is valid.
    cas.push_back ({ "length 0", blocAvec (valide, 0) });
    cas.push_back ({ "negative length", blocAvec (valide, -5) });
    cas.push_back ({ "not XML", blocAvec ("ceci n'est pas du XML") });
    cas.push_back ({ "other root", blocAvec (std::string (ENTETE) + "<AUTRE><PARAM id=\"mix\" value=\"40.0\"/></AUTRE>") });
    cas.push_back ({ "empty", juce::MemoryBlock() });

    for (const auto& c : cas)
    {
        MultibandeProcessor p;
        const auto avant = valeurs (p);
        p.setStateInformation (c.bloc.getData(), (int) c.bloc.getSize());
        EXPECT_EQ (valeurs (p), avant) << c.nom;
    }
}

TEST (Etat, RestaurationsAcceptees)
{
    {
        // Root tag in lower case: accepted, and kept for the next save.
        MultibandeProcessor p;
        const auto bloc = blocAvec (std::string (ENTETE) + "<moxite><PARAM id=\"mix\" value=\"40.0\"/></moxite>");
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());
        EXPECT_EQ (p.mix->load(), 40.0f);
        EXPECT_NE (texteDe (sauver (p)).find ("<moxite>"), std::string::npos);
    }
    {
        // A state naming only the mix changes only the mix.
        MultibandeProcessor p;
        p.parametres.getParameter ("seuil2")->setValueNotifyingHost (0.5f);
        auto avant = valeurs (p);
        const auto bloc = blocAvec (std::string (ENTETE) + "<MOXITE><PARAM id=\"mix\" value=\"40.0\"/><PARAM id=\"inconnu\" value=\"3\"/></MOXITE>");
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());
        avant["mix"] = 40.0f;
        EXPECT_EQ (valeurs (p), avant);
        // Unnamed parameters follow the restored elements in the next save, sorted by ID.
        auto xml = juce::parseXML (texteDe (sauver (p)));
        ASSERT_NE (xml, nullptr);
        juce::StringArray ordre;
        for (auto* e : xml->getChildIterator())
            ordre.add (e->getStringAttribute ("id"));
        // The 35 parameters plus the unknown "inconnu" element, which the restore keeps in the
        // tree.
        ASSERT_EQ (ordre.size(), 36);
        EXPECT_EQ (ordre[0], "mix");
        EXPECT_EQ (ordre[1], "inconnu");
        auto suite = ordre;
        suite.removeRange (0, 2);
        auto triee = suite;
        // The comparison goes through std::string, so the order checked is the byte order of the
        // IDs.
        std::sort (triee.begin(), triee.end(), [] (const juce::String& a, const juce::String& b) { return a.toStdString() < b.toStdString(); });
        EXPECT_EQ (suite, triee);
        EXPECT_EQ (suite[0], "attaque1");
    }
    {
        // A length field beyond the block is limited to the bytes present.
        MultibandeProcessor p;
        // Here 1 << 20 is far beyond the block's size, yet the mix of 40 is still restored from
        // the bytes that are there.
        const auto bloc = blocAvec (std::string (ENTETE) + "<MOXITE><PARAM id=\"mix\" value=\"40.0\"/></MOXITE>", 1 << 20);
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());
        EXPECT_EQ (p.mix->load(), 40.0f);
    }
}

TEST (Etat, BlocsAleatoiresTronquesOuCorrompus)
{
    MultibandeProcessor source;
    source.parametres.getParameter ("gain1")->setValueNotifyingHost (0.8f);
    const auto valide = sauver (source);

    // A fixed seed makes every failing attempt replayable by its number.
    std::mt19937 alea (20261216);
    // One processor serves all 2000 attempts, so any value a corrupt block manages to change
    // carries into the next attempt.
    MultibandeProcessor p;
    // Broken UTF-8, XML names and text elements set off the framework's checks in Debug.
    const AssertionsAttendues attendues;
    for (int essai = 0; essai < 2000; ++essai)
    {
        juce::MemoryBlock bloc = valide;
        // Four kinds of damage in turn: cut the valid block at a random length; overwrite four
        // random bytes; replace it with 0 to 600 random bytes; or keep its first 9 to 64 bytes
        // with the magic in front, so the stated length runs past the end.
        switch (essai % 4)
        {
            case 0: bloc.setSize ((size_t) std::uniform_int_distribution<int> (0, (int) valide.getSize()) (alea)); break;
            case 1:
                for (int k = 0; k < 4; ++k)
                    static_cast<uint8_t*> (bloc.getData())[std::uniform_int_distribution<size_t> (0, bloc.getSize() - 1) (alea)] = (uint8_t) alea();
                break;
            case 2:
                bloc.setSize ((size_t) std::uniform_int_distribution<int> (0, 600) (alea));
                for (size_t k = 0; k < bloc.getSize(); ++k)
                    static_cast<uint8_t*> (bloc.getData())[k] = (uint8_t) alea();
                break;
            default:
                bloc.setSize ((size_t) std::uniform_int_distribution<int> (9, 64) (alea));
                bloc.copyFrom ("VC2!", 0, 4);
                break;
        }
        const auto avant = valeurs (p);
        p.setStateInformation (bloc.getData(), (int) bloc.getSize());
        const auto apres = valeurs (p);
        // Values change only from a block that still parses as our state; each stays in its range.
        if (apres != avant)
        {
            // The only way a value may have changed is from a block that the framework still reads
            // as XML with our root tag, in either case.
            auto xml = juce::AudioProcessor::getXmlFromBinary (bloc.getData(), (int) bloc.getSize());
            ASSERT_NE (xml, nullptr) << essai;
            EXPECT_TRUE (xml->getTagName().equalsIgnoreCase ("MOXITE")) << essai;
        }
        for (auto* param : p.getParameters())
        {
            // Whatever was restored, every normalised value must stay within 0 to 1.
            const float v = param->getValue();
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << essai;
        }
    }
}
