# QUAVEL_SANITIZE=address builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; QUAVEL_SANITIZE=thread with ThreadSanitizer.
if(QUAVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUAVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(QUAVEL_SANITIZE)
    message(FATAL_ERROR "QUAVEL_SANITIZE must be address, thread or empty")
endif()
