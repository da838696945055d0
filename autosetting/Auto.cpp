/*
 * Runs the Auto cycle as a state machine held in the atomic `etat`. A click moves it from idle or
 * failed to listening; the audio thread's `ecouter` then appends non-silent blocks to
 * `enregistrement`, and the 100 ms timer ends the listening when the buffer is full or 25 s have
 * passed. The timer copies the take into `copie` and runs `calculer` on a worker thread, which
 * fills `resultat` and raises `resultatPret`. The timer then joins the worker, notes each affected
 * parameter's current value in `reglagesAvant` and applies the new settings, which a click in the
 * applied state restores. `verrou` guards `message` and the recording's size.
 */
#include "autosetting/Auto.h"

#include <cmath>

namespace velquor::autoreglage
{
namespace
{
juce::String texte (char const* utf8) { return juce::String::fromUTF8 (utf8); }
} // namespace

// The timer is stopped first so that no callback can start another worker; the join then waits for
// a running analysis, which reads `copie` and writes `resultat` of this object.
Auto::~Auto()
{
    stopTimer();
    if (filCalcul.joinable())
        filCalcul.join();
}

// Example: at 48000 Hz the take is ceil(6 x 48000) = 288000 samples. A rate within 0.5 Hz with
// unchanged channels and length keeps the take and its progress, so repeated prepares do not
// restart a listening.
void Auto::preparer (double fs, int canaux)
{
    std::lock_guard<std::mutex> garde (verrou);
    const int c = canaux < 2 ? 1 : 2;
    const int n = (int) std::ceil (6.0 * fs);

    if (std::abs (fs - frequence) <= 0.5 && c == enregistrement.getNumChannels() && n == enregistrement.getNumSamples())
        return;

    // `etat` is left unchanged and `enregistres` is reset to 0, so a listening under way gets no
    // more samples, reaches the 25 s limit with fewer than two seconds recorded, and fails.
    enEcoute = false;
    if (c != enregistrement.getNumChannels() || n != enregistrement.getNumSamples())
        enregistrement.setSize (c, n);
    longueur = n;
    frequence = fs;
    enregistres = 0;
}

void Auto::ecouter (juce::AudioBuffer<float> const& bloc) noexcept
{
    if (! enEcoute.load())
        return;

    const int deja = enregistres.load();
    const int place = enregistrement.getNumSamples() - deja;
    const int canaux = bloc.getNumChannels();
    const int longueur = bloc.getNumSamples();
    if (canaux <= 0 || longueur <= 0 || place <= 0 || bloc.hasBeenCleared())
        return;

    float crete = 0.0f;
    for (int c = 0; c < canaux; ++c)
        crete = juce::jmax (crete, bloc.getMagnitude (c, 0, longueur));
    // A block whose peak over all channels stays below 0.001 (-60 dBFS) is dropped, so pauses in
    // playback do not count toward the six seconds.
    if (crete < 0.001f)
        return;

    // A block is cut to the space left. A recording channel beyond the block's last channel copies
    // that last channel, so a mono block fills both channels.
    const int m = juce::jmin (place, longueur);
    for (int i = 0; i < enregistrement.getNumChannels(); ++i)
        enregistrement.copyFrom (i, deja, bloc, juce::jmin (i, canaux - 1), 0, m);

    // The count is published only after the copy, so `avancement` and the timer see samples that
    // are already in place.
    enregistres.store (deja + m);
    if (deja + m >= enregistrement.getNumSamples())
        enEcoute = false;
}

void Auto::cliquer (juce::AudioProcessorValueTreeState& arbre)
{
    parametres = &arbre;

    switch (etat.load())
    {
        case repos:
        case echec:
            // A start needs a prepared recording and an installed analysis. Resetting
            // `enregistres` makes the new take overwrite the old one from its start.
            if (longueur.load() > 0 && calculer)
            {
                enregistres = 0;
                {
                    std::lock_guard<std::mutex> garde (verrou);
                    message.clear();
                }
                instantDebut = horloge();
                etat = ecoute;
                enEcoute = true;
                startTimer (100);
            }
            else
            {
                echouer (texte ("le plugin n'est pas encore prêt : relance la lecture"));
            }
            break;

        case ecoute:
        {
            enEcoute = false;
            etat = repos;
            stopTimer();
            std::lock_guard<std::mutex> garde (verrou);
            message = texte ("Auto arrêté.");
            break;
        }

        case applique:
        {
            // The values noted before the last application are put back, then cleared.
            poser (reglagesAvant);
            reglagesAvant.clear();
            etat = repos;
            std::lock_guard<std::mutex> garde (verrou);
            message = texte ("Réglages d'avant l'Auto remis.");
            break;
        }

        default: // calcul: the analysis runs, the click is ignored
            break;
    }
}

void Auto::timerCallback()
{
    switch (etat.load())
    {
        case ecoute:
        {
            // Listening lasts until the take is full or 25000 ms have passed since the click,
            // whichever comes first.
            if (enregistres.load() < longueur.load() && horloge() - instantDebut < 25000.0)
                return;

            enEcoute = false;
            const int n = enregistres.load();
            // Example: at 48000 Hz, fewer than 96000 recorded samples fail. Otherwise only the `n`
            // samples actually recorded are analysed.
            if (n < (int) (2.0 * frequence))
            {
                echouer (texte ("je n'ai rien entendu : lance la lecture d'un passage où ta piste joue, puis clique sur Auto"));
                return;
            }
            etat = calcul;
            lancerCalcul (n);
            return;
        }

        case calcul:
        {
            if (! resultatPret.load())
                return;
            // The worker writes `resultat` before raising the flag, and joining it here makes that
            // write complete before it is read. The flag is then lowered so that the next run is
            // detected afresh.
            if (filCalcul.joinable())
                filCalcul.join();
            resultatPret = false;

            if (resultat.erreur.isNotEmpty())
            {
                echouer (resultat.erreur);
                return;
            }

            // Only IDs that the result sets and that exist are noted, in each parameter's own unit
            // and before `poser` overwrites them; these are the values that the undo click
            // restores.
            reglagesAvant.clear();
            if (parametres != nullptr)
                for (auto const& [id, valeur] : resultat.reglages)
                    if (auto* p = parametres->getParameter (id))
                        reglagesAvant.emplace_back (id, p->convertFrom0to1 (p->getValue()));

            poser (resultat.reglages);
            {
                std::lock_guard<std::mutex> garde (verrou);
                message = resultat.resume;
            }
            etat = applique;
            stopTimer();
            return;
        }

        default:
            stopTimer();
            return;
    }
}

void Auto::echouer (juce::String const& raison)
{
    enEcoute = false;
    {
        std::lock_guard<std::mutex> garde (verrou);
        message = "Auto : " + raison + ".";
    }
    etat = echec;
    stopTimer();
}

void Auto::poser (std::vector<std::pair<juce::String, float>> const& liste)
{
    if (parametres == nullptr)
        return;

    for (auto const& [id, valeur] : liste)
    {
        auto* p = parametres->getParameter (id);
        if (p == nullptr)
            continue;

        auto const& plage = p->getNormalisableRange();
        p->beginChangeGesture();
        // The value is clamped into the parameter's range before normalising, so a value outside
        // the range lands on its nearest end.
        p->setValueNotifyingHost (p->convertTo0to1 (juce::jlimit (plage.start, plage.end, valeur)));
        p->endChangeGesture();
    }
}

void Auto::lancerCalcul (int n)
{
    // The worker reads `copie`: it must be gone before the copy is rewritten.
    if (filCalcul.joinable())
        filCalcul.join();

    {
        // Held so that a prepare on the host's thread cannot resize the recording mid-copy.
        std::lock_guard<std::mutex> garde (verrou);
        const int longueur = juce::jmin (n, enregistrement.getNumSamples());
        // The worker reads `copie` rather than `enregistrement`, which the audio thread and
        // `preparer` may keep using.
        copie.setSize (enregistrement.getNumChannels(), longueur, false, false, true);
        for (int c = 0; c < enregistrement.getNumChannels(); ++c)
            copie.copyFrom (c, 0, enregistrement, c, 0, longueur);
    }

    const double fs = frequence;
    // An exception from `calculer` becomes an error result, so the flag is still raised and the
    // timer leaves the computing state.
    auto travail = [this, fs]
    {
        Resultat sortie;
        try
        {
            sortie = calculer (copie, fs);
        }
        catch (...)
        {
            sortie = Resultat {};
            sortie.erreur = texte ("le calcul a échoué");
        }
        resultat = std::move (sortie);
        resultatPret.exchange (true);
    };

    try
    {
        filCalcul = demarrerFil (std::move (travail));
    }
    catch (...)
    {
        // No thread to run the analysis: leave the computing state instead of waiting forever.
        echouer (texte ("le calcul a échoué"));
    }
}
} // namespace velquor::autoreglage
