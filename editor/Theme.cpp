/*
 * Reads dark mode through a replaceable function pointer and keeps each Suivi registered with the
 * desktop for its whole lifetime.
 */
#include "editor/Theme.h"

namespace velquor::theme
{
namespace
{
bool etatDuBureau()
{
    return juce::Desktop::getInstance().isDarkModeActive();
}
} // namespace

bool (*lireSombre)() = etatDuBureau;

// The state is read at construction, so a first notification that finds the same state calls back
// nothing.
Suivi::Suivi (std::function<void (bool)> r)
    : rappel (std::move (r)), sombre (lireSombre())
{
    juce::Desktop::getInstance().addDarkModeSettingListener (this);
}

Suivi::~Suivi()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
}

void Suivi::darkModeSettingChanged()
{
    const bool maintenant = lireSombre();
    if (maintenant == sombre)
        return;

    sombre = maintenant;
    if (rappel)
        rappel (sombre);
}
} // namespace velquor::theme
