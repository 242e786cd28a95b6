# JUCE as a host of the built VST3 bundle, compiled once per build folder for the
# host tests, the Ardour test and the host benchmark. It never links the plug-in's
# shared code: its users load the built bundle, whose path PluginUnderTest.h holds.
add_library(wendrel_juce_host STATIC)
target_link_libraries(wendrel_juce_host
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_basics
        # Debian's JUCE decodes images with the system's libpng and libjpeg.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce::juce_recommended_config_flags)
target_compile_definitions(wendrel_juce_host PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0)

# The bundle's path has spaces in it, so it reaches the code through a generated header.
set(WENDREL_PLUGIN_UNDER_TEST_DIR "${CMAKE_BINARY_DIR}/plugin-under-test")
file(GENERATE OUTPUT "${WENDREL_PLUGIN_UNDER_TEST_DIR}/PluginUnderTest.h"
    CONTENT "#pragma once\n#define WENDREL_VST3_BUNDLE \"$<GENEX_EVAL:$<TARGET_PROPERTY:WendrelDeEsser_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"\n")
