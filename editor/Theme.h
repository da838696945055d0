#pragma once

/** Follows the system's light or dark appearance and calls back when it changes.

    The editor owns one (`suivi`); its callback re-applies the light look, since the
    editor stays light whatever the system shows. The framework's notification and the
    editor's periodic check (every 30th timer tick) both go through
    `darkModeSettingChanged`, so a state seen twice calls back once.

    Fil : message
    Temps réel : non
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velquor::theme
{
/** Reads the system's dark-mode state: the framework's desktop state (on macOS the
    user default "AppleInterfaceStyle" compared with "Dark"). Tests point it elsewhere
    to simulate an appearance change. */
extern bool (*lireSombre)();

class Suivi : private juce::DarkModeSettingListener
{
public:
    /** `rappel` may be empty; it receives true for dark. */
    explicit Suivi (std::function<void (bool)> rappel);
    ~Suivi() override;

    /** Reads the state again and calls back only when it differs from the last one seen. */
    void darkModeSettingChanged() override;

private:
    std::function<void (bool)> rappel;
    bool sombre = false;

    JUCE_DECLARE_NON_COPYABLE (Suivi)
};
} // namespace velquor::theme
