# All JUCE modules compile once, into quavel_juce. The plug-in and every test link
# this one library; its compile definitions and include folders travel with it.
add_library(quavel_juce STATIC)

target_link_libraries(quavel_juce
    PRIVATE
        juce::juce_audio_plugin_client
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(quavel_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JucePlugin_Name="Quavel"
        JucePlugin_Build_Standalone=0
        JucePlugin_Enable_ARA=0
    INTERFACE
        $<TARGET_PROPERTY:quavel_juce,COMPILE_DEFINITIONS>)

target_include_directories(quavel_juce
    INTERFACE $<TARGET_PROPERTY:quavel_juce,INCLUDE_DIRECTORIES>)

# URL streams go through libcurl, which JUCE opens at run time (https needs it); only its
# header is needed to build.
find_path(QUAVEL_CURL_INCLUDE_DIR curl/curl.h REQUIRED)
target_include_directories(quavel_juce PRIVATE ${QUAVEL_CURL_INCLUDE_DIR})

# Debian's JUCE builds against the system codecs and image libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUAVEL_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbisfile vorbisenc vorbis ogg libpng libjpeg zlib freetype2 fontconfig alsa x11 gl)
find_package(Threads REQUIRED)
target_link_libraries(quavel_juce PUBLIC PkgConfig::QUAVEL_SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS})

set_target_properties(quavel_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's FLAC reader shifts negative samples left, well defined from C++20 on and meant
# here; the shift check stays on for the project's own code.
if(QUAVEL_SANITIZE STREQUAL "address")
    target_compile_options(quavel_juce PRIVATE -fno-sanitize=shift-base)
endif()
