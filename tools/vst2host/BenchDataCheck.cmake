# Runs quavel-host bench, and editor-bench when there is an X display, with XDG_DATA_HOME at an
# empty folder (the user's), and fails when a run put anything into it: each run must load the
# plug-in in a data folder of its own.
#   cmake -DHOST=<quavel-host> -DPLUGIN=<Quavel.so> -DDATA=<folder> -P BenchDataCheck.cmake
file(REMOVE_RECURSE "${DATA}")
file(MAKE_DIRECTORY "${DATA}")
set(ENV{XDG_DATA_HOME} "${DATA}")

foreach(command IN ITEMS "bench --seconds 0.1" "editor-bench --idle-seconds 0.2 --reopens 1")
    if(command MATCHES "^editor" AND "$ENV{DISPLAY}" STREQUAL "")
        message(STATUS "no X display: editor-bench not run")
        continue()
    endif()

    separate_arguments(arguments UNIX_COMMAND "${command}")
    list(POP_FRONT arguments verb)
    execute_process(COMMAND "${HOST}" ${verb} "${PLUGIN}" ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "quavel-host ${command} failed (${result}):\n${output}")
    endif()

    file(GLOB_RECURSE left LIST_DIRECTORIES true "${DATA}/*")

    if(left)
        message(FATAL_ERROR "quavel-host ${command} wrote into the user's data folder:\n${left}")
    endif()
endforeach()
