// The editor's painting, with music flowing through the processor between frames
// (every band compressing, the spectrum and the meters moving):
//
// - Editeur/Peinture/1x, /2x: one full paint of the open editor, every child
//   included, at device scale 1 and 2 (the frame a host asks for after a resize or
//   when the window is uncovered), after one timer tick of new audio.
// - Editeur/PremiereImage/2x: an editor opened again in a process that has shown
//   one before, from its construction to its first full frame at scale 2.
// - Editeur/Trace/1x, /2x: the display alone, repainted where a tick of music asked, as the
//   window repaints it (the asked areas cleared in a kept image, then painted through them).
// - Editeur/FilMessage/1x, /2x: the editor in a real window for 3 s, the audio
//   played at real-time pace on a thread of its own; counter "ms_par_s" is the
//   message thread's CPU time per second of wall time (timer, repaints and the
//   blit to the window). Needs a display (xvfb-run -s "-screen 0 2200x1500x24");
//   skipped without one.
// - Editeur/Repos/1x, /2x: the same with silence flowing after the music, measured
//   once the display has fallen to rest (a window open over a silent track).

#include "Bancs.h"
#include "Musique.h"

#include "editor/Ecran.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/Repeindre.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);   // JUCE's own, in juce_events
}

namespace
{
using bancs::frequence;

constexpr int echantillonsParTic = 1584;   // 33 ms at 48 kHz

/** A processor compressing the music, prepared as a host would. */
struct Scene
{
    Scene()
    {
        bancs::comprimerTout (processeur);
        processeur.prepareToPlay (frequence, bancs::bloc);
        bancs::jouer (processeur, tampon, position, (int) frequence);   // one second, so that the meters move
    }

    ~Scene() { fermer(); }

    MultibandeEditor& ouvrir()
    {
        editeur.reset (dynamic_cast<MultibandeEditor*> (processeur.createEditorIfNeeded()));
        return *editeur;
    }

    void fermer()
    {
        if (editeur != nullptr)
            processeur.editorBeingDeleted (editeur.get());
        editeur.reset();
    }

    /** One tick of music, then the editor's timer step. */
    void avancer()
    {
        bancs::jouer (processeur, tampon, position, echantillonsParTic);
        editeur->timerCallback();
    }

    MultibandeProcessor processeur;
    juce::AudioBuffer<float> tampon { 2, bancs::bloc };
    int64_t position = 0;
    std::unique_ptr<MultibandeEditor> editeur;
};

/** The whole editor, children included, painted into `image` at device scale `echelle`. */
void peindre (juce::Component& c, juce::Image& image, float echelle)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (echelle));
    c.paintEntireComponent (g, true);
}

juce::Image cible (const juce::Component& c, float echelle)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * echelle),
                        juce::roundToInt ((float) c.getHeight() * echelle), true);
}

void peinture (benchmark::State& etat, float echelle)
{
    Scene scene;
    auto& editeur = scene.ouvrir();
    auto image = cible (editeur, echelle);
    peindre (editeur, image, echelle);   // the background's first render is the opening's cost, not a frame's

    for (auto _ : etat)
    {
        etat.PauseTiming();
        scene.avancer();
        etat.ResumeTiming();
        peindre (editeur, image, echelle);
    }
}

/** The display's frame as the window repaints it on a tick: what the tick asked for is
    cleared in a kept window image, then painted through that clip. */
void trace (benchmark::State& etat, float echelle)
{
    Scene scene;
    auto& editeur = scene.ouvrir();
    auto& ecran = *editeur.ecran;
    auto image = cible (ecran, echelle);
    peindre (ecran, image, echelle);

    for (auto _ : etat)
    {
        etat.PauseTiming();
        scene.avancer();
        juce::RectangleList<int> zones;
        for (const auto& zone : ecran.zonesRepeintes())
            zones.add (zone);
        etat.ResumeTiming();
        essai::repeindre (image, ecran, echelle, zones);
    }
}

void premiereImage (benchmark::State& etat, float echelle)
{
    Scene scene;
    {
        auto& editeur = scene.ouvrir();
        auto image = cible (editeur, echelle);
        peindre (editeur, image, echelle);
        scene.fermer();
    }

    for (auto _ : etat)
    {
        auto& editeur = scene.ouvrir();
        auto image = cible (editeur, echelle);
        peindre (editeur, image, echelle);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
        etat.PauseTiming();
        scene.fermer();
        etat.ResumeTiming();
    }
}

/** Runs the message loop for `ms` milliseconds as a host's does, asleep until the next event.
    JUCE's runDispatchLoopUntil sleeps 1 ms at a time when nothing is pending, which costs the
    thread about 14 ms/s of its own: more than a window at rest. */
void tourner (double ms)
{
    const double fin = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < fin)
        juce::dispatchNextMessageOnSystemQueue (false);   // the editor's timer wakes it every 33 ms
}

double tempsProcesseurDuFil()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void filMessage (benchmark::State& etat, float echelle, bool muet)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        etat.SkipWithError ("no display");
        return;
    }

    juce::Desktop::getInstance().setGlobalScaleFactor (echelle);
    Scene scene;
    auto& editeur = scene.ouvrir();
    editeur.setTopLeftPosition (10, 10);
    editeur.addToDesktop (0);
    editeur.setVisible (true);

    // The audio thread: blocks of 512 samples at real-time pace.
    std::atomic<bool> arret { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> tampon (2, bancs::bloc);
        int64_t position = 0;
        const auto periode = std::chrono::microseconds ((int64_t) (1.0e6 * bancs::bloc / frequence));
        auto echeance = std::chrono::steady_clock::now();
        while (! arret.load())
        {
            bancs::jouer (scene.processeur, tampon, position, bancs::bloc, muet);
            echeance += periode;
            std::this_thread::sleep_until (echeance);
        }
    });

    // The window shows and paints its first frame; over silence, the spectrum and the meters fall to rest.
    tourner (muet ? 6000.0 : 1000.0);
    double total = 0.0, duree = 0.0;
    for (auto _ : etat)
    {
        const double cpu = tempsProcesseurDuFil();
        const double debut = juce::Time::getMillisecondCounterHiRes();
        tourner (3000.0);
        total += tempsProcesseurDuFil() - cpu;
        duree += (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0;
    }

    arret.store (true);
    audio.join();
    editeur.removeFromDesktop();
    scene.fermer();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    etat.counters["ms_par_s"] = 1000.0 * total / duree;
}

const bancs::Inscrire peinture1 { "Editeur/Peinture/1x", [] (benchmark::State& e) { peinture (e, 1.0f); } };
const bancs::Inscrire peinture2 { "Editeur/Peinture/2x", [] (benchmark::State& e) { peinture (e, 2.0f); } };
const bancs::Inscrire trace1 { "Editeur/Trace/1x", [] (benchmark::State& e) { trace (e, 1.0f); } };
const bancs::Inscrire trace2 { "Editeur/Trace/2x", [] (benchmark::State& e) { trace (e, 2.0f); } };
const bancs::Inscrire premiere2 { "Editeur/PremiereImage/2x", [] (benchmark::State& e) { premiereImage (e, 2.0f); } };
const bancs::Inscrire fil1 { "Editeur/FilMessage/1x", [] (benchmark::State& e) { filMessage (e, 1.0f, false); }, 1 };
const bancs::Inscrire fil2 { "Editeur/FilMessage/2x", [] (benchmark::State& e) { filMessage (e, 2.0f, false); }, 1 };
const bancs::Inscrire repos1 { "Editeur/Repos/1x", [] (benchmark::State& e) { filMessage (e, 1.0f, true); }, 1 };
const bancs::Inscrire repos2 { "Editeur/Repos/2x", [] (benchmark::State& e) { filMessage (e, 2.0f, true); }, 1 };
} // namespace
