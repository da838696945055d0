/*
 * Leaves rotary drawing empty and hands out one function-local instance, built on first call.
 */
#include "editor/SansDessin.h"

void SansDessin::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&)
{
}

SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}
