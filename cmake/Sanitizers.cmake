# QUAVEL_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; QUAVEL_SANITIZE=thread with ThreadSanitizer.
if(QUAVEL_SANITIZE STREQUAL "address")
    # "function" is left out: JUCE declares the VST2 entry point with the same types inside its own
    # namespace, which that check reads as a different function type across the plug-in boundary.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=function)
elseif(QUAVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(QUAVEL_SANITIZE)
    message(FATAL_ERROR "QUAVEL_SANITIZE must be address, thread or empty")
endif()

# Fuzz targets need every object instrumented for coverage.
if(QUAVEL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
