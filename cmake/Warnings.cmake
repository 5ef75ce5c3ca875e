# Warnings for the project's own targets (JUCE's sources keep their own flags).
add_library(quavel_warnings INTERFACE)
target_compile_options(quavel_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-unused-parameter)
