# The plug-in and the library of its code.
#
# All of the plug-in's own code lives in one static library, the target Moxite
# (built as Moxite_SharedCode), which also compiles the JUCE modules once. The
# plug-in formats, the tests and the benchmarks link it, so nothing is compiled
# twice and they all run the same code.

file(GLOB_RECURSE MOXITE_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/engine/*.cpp
    ${PROJECT_SOURCE_DIR}/processor/*.cpp
    ${PROJECT_SOURCE_DIR}/autosetting/*.cpp
    ${PROJECT_SOURCE_DIR}/link/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp)

# The options every file of ours compiles with: the plug-in's sources, the tests and the
# benchmarks (which hold the bit-exact reference models). No fused multiply-add: results
# must not depend on the compiler's choice (clang fuses by default on arm64).
add_library(moxite_options INTERFACE)
target_compile_options(moxite_options INTERFACE -Wall -Wextra -Werror -ffp-contract=off)

# Targets that also compile JUCE's module sources take the options per source file:
# JUCE's code is not ours to fix.
function(moxite_options_des_sources)
    set_source_files_properties(${ARGN} PROPERTIES
        COMPILE_OPTIONS "$<TARGET_PROPERTY:moxite_options,INTERFACE_COMPILE_OPTIONS>")
endfunction()

moxite_options_des_sources(${MOXITE_SOURCES})

set(MOXITE_FORMATS VST3 LV2 Standalone AU)   # JUCE adds AU on Apple only
if(NOT MOXITE_PLUGIN)
    set(MOXITE_FORMATS Standalone)
endif()

set(MOXITE_LV2_URI "https://velquor.invalid/plugins/moxite")

juce_add_plugin(Moxite
    PRODUCT_NAME "Moxite"
    COMPANY_NAME "Velquor"
    BUNDLE_ID "com.velquor.moxite"
    PLUGIN_MANUFACTURER_CODE Vlqr
    PLUGIN_CODE Mxt4
    DESCRIPTION "Four-band compressor"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    AU_MAIN_TYPE kAudioUnitType_Effect
    LV2URI "${MOXITE_LV2_URI}"
    FORMATS ${MOXITE_FORMATS})

target_sources(Moxite PRIVATE ${MOXITE_SOURCES})

target_include_directories(Moxite PUBLIC ${PROJECT_SOURCE_DIR})

target_compile_definitions(Moxite
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The Standalone offers JACK beside ALSA; libjack is opened at run time, not linked.
        JUCE_JACK=1
        # Debian's JUCE sets the URI to the bare product name before reading ours.
        JucePlugin_LV2URI="${MOXITE_LV2_URI}")

target_link_libraries(Moxite
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# The editor's stored resources: background texture and logo path data.
juce_add_binary_data(MoxiteRessources
    HEADER_NAME RessourcesMoxite.h
    NAMESPACE ressources
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/decorclair.jpg
        ${PROJECT_SOURCE_DIR}/resources/logo.txt)
# Linked into the VST3 and LV2 shared objects too.
set_target_properties(MoxiteRessources PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Moxite PRIVATE MoxiteRessources)
