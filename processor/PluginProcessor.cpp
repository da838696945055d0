#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "autosetting/ResultatAuto.h"
#include "link/Brancher.h"
#include "link/FilMesures.h"

#include <cmath>
#include <map>

MultibandeProcessor::MultibandeProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Entree", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Sortie", juce::AudioChannelSet::stereo(), true)),
      parametres (*this, nullptr, "MOXITE", reglages())
{
    namespace ids = multibande::ids;
    using ids::parBande;
    auto brut = [this] (const juce::String& id) { return parametres.getRawParameterValue (id); };

    for (int i = 1; i <= 3; ++i)
        coupes.push_back (brut (ids::COUPES[i - 1]));
    for (int n = 1; n <= 4; ++n)
    {
        seuils.push_back (brut (parBande (ids::SEUIL, n)));
        ratios.push_back (brut (parBande (ids::RATIO, n)));
        attaques.push_back (brut (parBande (ids::ATTAQUE, n)));
        relaches.push_back (brut (parBande (ids::RELACHE, n)));
        gains.push_back (brut (parBande (ids::GAIN, n)));
        solos.push_back (brut (parBande (ids::SOLO, n)));
        bypass.push_back (brut (parBande (ids::BYPASS, n)));
    }
    phase = brut (ids::PHASE);
    sortie = brut (ids::SORTIE);
    mix = brut (ids::MIX);
    delta = brut (ids::DELTA);

    filMesures = std::make_unique<FilMesures> (*this);
    filMesures->startThread (juce::Thread::Priority::low);

    try
    {
        // The link announces the host and polls the parameters as soon as it connects.
        membre.logiciel = juce::PluginHostType().getHostDescription();
        velquor::reseau::brancher (membre, parametres);
        membre.demarrer();

        reglageAuto.calculer = velquor::autoreglage::analyseProcesseur (coupes);
        ecouteChef.mesurer = velquor::autoreglage::mesureProcesseur (coupes);
        // Last: it leads to the measurement function installed just above.
        membre.autreMessage = [this] (const juce::var& message) { ecouteChef.demande (message, parametres); };
    }
    catch (...)
    {
        // The members go next, and the measurement thread reads them: it stops first, as in the destructor.
        filMesures->stopThread (2000);
        throw;
    }
}

MultibandeProcessor::~MultibandeProcessor()
{
    // A host may drop us from a thread of its own while the message thread runs our timers
    // and relays the leader's messages: the message thread waits while the members go, and
    // no message reaches one of them on its way out (the leader listen goes first).
    verrouFinal.prendre();
    membre.fermerRelais();

    // A latency report the audio thread asked for must never reach a host that is closing us.
    cancelPendingUpdate();

    // Before anything it reads goes.
    if (filMesures != nullptr)
        filMesures->stopThread (2000);
}

const juce::String MultibandeProcessor::getName() const { return "Moxite"; }

int MultibandeProcessor::canauxTraites() const noexcept
{
    const auto* bus = getBus (true, 0);
    const int n = bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
    return n < 2 ? 1 : 2;
}

void MultibandeProcessor::prepareToPlay (double sampleRate, int)
{
    const double fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    const int c = canauxTraites();

    moteur.preparer (fs);

    latenceAnnoncee.exchange (phase->load() > 0.5f ? moteur.lineaire.latence : 0);
    setLatencySamples (latenceAnnoncee.load());

    reglageAuto.preparer (fs, c);
    ecouteChef.reglageAuto.preparer (fs, c);
}

void MultibandeProcessor::releaseResources() {}

double MultibandeProcessor::getTailLengthSeconds() const { return 0.0; }

void MultibandeProcessor::processBlock (juce::AudioBuffer<float>& tampon, juce::MidiBuffer&)
{
    traiterBloc (tampon, false);
}

void MultibandeProcessor::processBlockBypassed (juce::AudioBuffer<float>& tampon, juce::MidiBuffer&)
{
    traiterBloc (tampon, true);
}

void MultibandeProcessor::traiterBloc (juce::AudioBuffer<float>& tampon, bool contourne) noexcept
{
    juce::ScopedNoDenormals sansDenormaux;

    const int c = canauxTraites();
    const int n = tampon.getNumSamples();
    const int m = tampon.getNumChannels();

    if (m > c && ! tampon.hasBeenCleared())
        for (int ch = c; ch < m; ++ch)
            tampon.clear (ch, 0, n);

    if (n <= 0 || m < c)
        return;

    reglageAuto.ecouter (tampon);
    ecouteChef.reglageAuto.ecouter (tampon);

    if (! contourne)
    {
        float crete = 0.0f;
        if (! tampon.hasBeenCleared())
            for (int ch = 0; ch < c; ++ch)
                crete = std::max (crete, tampon.getMagnitude (ch, 0, n));

        if (crete > 0.001f)
            dernierSignal.store (juce::Time::getMillisecondCounterHiRes());

        float stockee = creteEntree.load();
        while (crete > stockee && ! creteEntree.compare_exchange_weak (stockee, crete)) {}
    }

    auto r = reglagesActuels();
    if (contourne)
    {
        r.sortie = 0.0f;
        r.mix = 0.0f;
        r.delta = false;
    }

    const int voulue = r.phase == 1 ? moteur.lineaire.latence : 0;
    if (voulue != latenceAnnoncee.load())
    {
        latenceAnnoncee.exchange (voulue);
        triggerAsyncUpdate();
    }

    traiterMoteur (tampon, c, r);
}

void MultibandeProcessor::handleAsyncUpdate()
{
    setLatencySamples (latenceAnnoncee.load());
}

multibande::Reglages MultibandeProcessor::reglagesActuels() const noexcept
{
    auto dixiemes = [] (const std::atomic<float>* v) { return (float) (std::round ((double) v->load() * 10.0) / 10.0); };
    auto centiemes = [] (const std::atomic<float>* v) { return (float) (std::round ((double) v->load() * 100.0) / 100.0); };
    auto entier = [] (const std::atomic<float>* v) { return std::round (v->load()); };
    auto allume = [] (const std::atomic<float>* v) { return v->load() > 0.5f; };

    multibande::Reglages r;
    for (int i = 0; i < 3; ++i)
        r.coupes[i] = entier (coupes[(size_t) i]);
    for (size_t b = 0; b < 4; ++b)
    {
        auto& bande = r.bandes[b];
        bande.seuil = dixiemes (seuils[b]);
        bande.ratio = centiemes (ratios[b]);
        bande.attaque = dixiemes (attaques[b]);
        bande.relache = entier (relaches[b]);
        bande.gain = dixiemes (gains[b]);
        bande.solo = allume (solos[b]);
        bande.bypass = allume (bypass[b]);
    }
    r.phase = allume (phase) ? 1 : 0;
    r.sortie = dixiemes (sortie);
    r.mix = entier (mix);
    r.delta = allume (delta);
    return r;
}

//==============================================================================
bool MultibandeProcessor::acceptsMidi() const { return false; }
bool MultibandeProcessor::producesMidi() const { return false; }
bool MultibandeProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* MultibandeProcessor::createEditor() { return new MultibandeEditor (*this); }
bool MultibandeProcessor::hasEditor() const { return true; }
int MultibandeProcessor::getNumPrograms() { return 1; }
int MultibandeProcessor::getCurrentProgram() { return 0; }
void MultibandeProcessor::setCurrentProgram (int) {}
const juce::String MultibandeProcessor::getProgramName (int) { return {}; }
void MultibandeProcessor::changeProgramName (int, const juce::String&) {}

bool MultibandeProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto entree = layout.getMainInputChannelSet();
    const auto sortieBus = layout.getMainOutputChannelSet();
    if (entree != sortieBus || entree.size() == 0)
        return false;
    return entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo();
}

//==============================================================================
void MultibandeProcessor::getStateInformation (juce::MemoryBlock& bloc)
{
    // copyState writes pending parameter values into the tree under its lock.
    if (auto xml = parametres.copyState().createXml())
        copyXmlToBinary (*xml, bloc);
}

void MultibandeProcessor::updateTrackProperties (const TrackProperties& proprietes)
{
    // JUCE 7 gives the name as plain text: every call carries one, an empty one included.
    {
        const std::lock_guard<std::mutex> garde (membre.verrou);
        if (proprietes.name == membre.piste)
            return;
        membre.piste = proprietes.name;
    }

    membre.envoyer (velquor::reseau::objet ({ { "type", "piste" }, { "piste", proprietes.name } }));
}

void MultibandeProcessor::setStateInformation (const void* donnees, int taille)
{
    auto xml = getXmlFromBinary (donnees, taille);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parametres.state.getType().toString()))
        return;

    auto nouvel = juce::ValueTree::fromXml (*xml);
    if (! nouvel.isValid())
        return;

    // The tree would put every parameter the state does not name back to its default:
    // name them with their current values instead, so they keep them. They go at the
    // end in the tree's own order, sorted by ID.
    std::map<juce::String, float> absents;
    for (auto* p : getParameters())
        if (auto* avecId = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! nouvel.getChildWithProperty ("id", avecId->getParameterID()).isValid())
                absents[avecId->getParameterID()] = avecId->convertFrom0to1 (avecId->getValue());
    for (const auto& [id, valeur] : absents)
        nouvel.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", valeur } }), nullptr);

    parametres.replaceState (nouvel);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MultibandeProcessor();
}
