/*
 * Builds, writes and reads the link's JSON. objet fills a DynamicObject whose property order
 * becomes the key order. texteJson walks a var recursively through ecrire, which sends strings and
 * keys through ecrireTexte and doubles through nombre, then turns the bytes into a String.
 * lireJson refuses a payload without parsing it unless the payload is non-empty, free of NUL
 * bytes, valid UTF-8 and, as counted by forme, within the depth and member limits. It also keeps a
 * process-wide key count that triggers sweeps of the framework's string pool.
 */
#include "link/Json.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace velquor::reseau
{
namespace
{
    void ecrireTexte (std::string& sortie, const juce::String& texte)
    {
        static constexpr char HEX[] = "0123456789abcdef";
        sortie += '"';

        // Byte by byte: every byte of a multi-byte UTF-8 sequence is 0x80 or more and is copied as it is.
        for (auto* c = texte.toRawUTF8(); *c != 0; ++c)
        {
            const auto octet = static_cast<unsigned char> (*c);
            switch (octet)
            {
                case '"':  sortie += "\\\""; break;
                case '\\': sortie += "\\\\"; break;
                case '\b': sortie += "\\b"; break;
                case '\f': sortie += "\\f"; break;
                case '\t': sortie += "\\t"; break;
                case '\r': sortie += "\\r"; break;
                case '\n': sortie += "\\n"; break;
                default:
                    if (octet < 0x20 || octet == 0x7f)
                    {
                        sortie += "\\u00";
                        sortie += HEX[octet >> 4];
                        sortie += HEX[octet & 0x0f];
                    }
                    else
                    {
                        sortie += static_cast<char> (octet);
                    }
            }
        }

        sortie += '"';
    }

    std::string nombre (double x)
    {
        // Infinity and NaN have no JSON literal, so they are written as null.
        if (! std::isfinite (x))
            return "null";

        // Between 1e-5 and 1 the framework would write 16 to 20 decimal places; hold them to 15.
        const double a = std::abs (x);
        // The bounds are strict: 1e-5 and 1 themselves use the framework's own formatting.
        if (a > 1.0e-5 && a < 1.0)
        {
            // Exactly 15 decimals, trailing zeros then cut: 0.25 becomes "0.250000000000000", then
            // "0.25". 0.9999999999999999 rounds to "1.000000000000000" and is kept as "1.0".
            std::string s = juce::String (x, 15).toStdString();
            const auto point = s.find ('.');
            auto fin = s.find_last_not_of ('0');
            if (fin == point)
                ++fin; // keep one digit after the point, as the framework does
            s.erase (fin + 1);
            return s;
        }

        return juce::var (x).toString().toStdString();
    }

    void ecrire (std::string& sortie, const juce::var& v)
    {
        if (v.isString())
        {
            ecrireTexte (sortie, v.toString());
        }
        else if (v.isBool())
        {
            sortie += static_cast<bool> (v) ? "true" : "false";
        }
        else if (v.isInt() || v.isInt64())
        {
            // Integers are written as the var's own text, exactly, with no rounding through
            // double.
            sortie += v.toString().toStdString();
        }
        else if (v.isDouble())
        {
            sortie += nombre (static_cast<double> (v));
        }
        else if (auto* tableau = v.getArray())
        {
            sortie += '[';
            for (int i = 0; i < tableau->size(); ++i)
            {
                if (i > 0)
                    sortie += ", ";
                ecrire (sortie, tableau->getReference (i));
            }
            sortie += ']';
        }
        else if (auto* o = v.getDynamicObject())
        {
            const auto& proprietes = o->getProperties();
            sortie += '{';
            for (int i = 0; i < proprietes.size(); ++i)
            {
                if (i > 0)
                    sortie += ", ";
                // Keys go through the same escaping as string values.
                ecrireTexte (sortie, proprietes.getName (i).toString());
                sortie += ": ";
                ecrire (sortie, proprietes.getValueAt (i));
            }
            sortie += '}';
        }
        else
        {
            // Also covers a void or undefined var, so an empty value writes null.
            sortie += "null";
        }
    }

    struct Forme
    {
        int profondeur = 0; // deepest nesting of arrays and objects
        int membres = 0;    // object members, all objects together
    };

    // Shape of the text, brackets and colons inside strings not counted; stops as soon as
    // either count passes its limit.
    Forme forme (const char* texte, std::size_t taille) noexcept
    {
        Forme f;
        int niveau = 0;
        bool dansTexte = false, echappe = false;
        char guillemet = 0;

        // Scanning stops once either count exceeds its limit, for example at the 65th nested
        // bracket. Counts past that point are not exact, but they exceed the limit, which is all
        // the caller checks.
        for (std::size_t i = 0; i < taille && f.profondeur <= PROFONDEUR_MAX && f.membres <= MEMBRES_MAX; ++i)
        {
            const char c = texte[i];
            if (dansTexte)
            {
                // A backslash escapes the next byte, so an escaped quote inside a string does not
                // end it.
                if (echappe)
                    echappe = false;
                else if (c == '\\')
                    echappe = true;
                else if (c == guillemet)
                    dansTexte = false;
            }
            else if (c == '"' || c == '\'') // the framework's parser takes both quotes
            {
                dansTexte = true;
                // Remembering the opening quote lets the other kind of quote appear inside the
                // string.
                guillemet = c;
            }
            else if (c == '[' || c == '{')
            {
                // Depth is the highest level reached: "[[1],[2]]" gives 2.
                f.profondeur = std::max (f.profondeur, ++niveau);
            }
            else if ((c == ']' || c == '}') && niveau > 0)
            {
                // Closers with no open level are ignored, so the level never goes below zero.
                --niveau;
            }
            else if (c == ':')
            {
                // Each colon outside strings counts as one member: {"a":1,"b":{"c":2}} gives 3.
                ++f.membres;
            }
        }

        return f;
    }
} // namespace

juce::var objet (std::initializer_list<std::pair<const char*, juce::var>> paires)
{
    auto* o = new juce::DynamicObject();
    // The var holds the object by reference count from here on, so the object is freed with its
    // last var.
    juce::var resultat (o);
    for (const auto& [cle, valeur] : paires)
        o->setProperty (cle, valeur);
    return resultat;
}

juce::String texteJson (const juce::var& valeur)
{
    std::string sortie;
    ecrire (sortie, valeur);
    return juce::String::fromUTF8 (sortie.data(), static_cast<int> (sortie.size()));
}

juce::var lireJson (const void* donnees, std::size_t taille)
{
    const auto* texte = static_cast<const char*> (donnees);

    // Lengths beyond INT_MAX are refused because the UTF-8 check and the conversion take an int
    // length.
    if (texte == nullptr || taille == 0 || taille > static_cast<std::size_t> (std::numeric_limits<int>::max())
        || std::memchr (texte, 0, taille) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (texte, static_cast<int> (taille)))
        return {};

    const auto f = forme (texte, taille);
    if (f.profondeur > PROFONDEUR_MAX || f.membres > MEMBRES_MAX)
        return {};

    // Every key becomes a pooled identifier, which the framework frees only every 30 s: a
    // stream of fresh keys would pile up until then. Those of messages already gone go sooner.
    static std::atomic<int> clesDepuisMenage { 0 };
    // fetch_add returns the count before this payload. With 4090 before and 10 members, the total
    // is 4100, over 4096, so the count resets and the pool is swept.
    if (clesDepuisMenage.fetch_add (f.membres) + f.membres > CLES_ENTRE_MENAGES)
    {
        clesDepuisMenage = 0;
        juce::StringPool::getGlobalPool().garbageCollect();
    }

    // A payload that fails to parse gives the framework's empty var, the same result as a refusal
    // above.
    return juce::JSON::parse (juce::String::fromUTF8 (texte, static_cast<int> (taille)));
}
} // namespace velquor::reseau
