# Warnings as errors for the project's own code only.
function(nemrix_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-error=deprecated-declarations)
    # The fuzz build (NEMRIX_FUZZ, scripts/fuzz.sh) uses clang, whose warnings differ from the
    # compiler the tree is kept clean with: there they are shown, not fatal.
    if(NEMRIX_FUZZ)
        target_compile_options(${target} PRIVATE -Wno-error)
    endif()
endfunction()

# Test code is compiled once and run once: unoptimised it builds in about two thirds of the time.
# The code under test keeps the build's optimisation.
set(NEMRIX_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)

# A library of the project: one folder, one target.
function(nemrix_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    # Position-independent, so that the client library (a shared object) can link them.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    nemrix_warnings(${target})
    nemrix_pch(${target})
endfunction()

# A GoogleTest executable registered with CTest as one test: the suite runs in one process, as
# it would by hand, so a suite that starts a browser starts it once rather than for every case.
# LABELS lets CI pick suites. OWN_MAIN for a test that brings its own main (one that must set
# things up before the application object); SERIAL for tests that must not run beside others
# (they end processes by program path); LOCK names a resource that only one test at a time
# may hold.
function(nemrix_test target)
    cmake_parse_arguments(ARG "OWN_MAIN;SERIAL" "LOCK" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(NOT ARG_OWN_MAIN)
        target_link_libraries(${target} PRIVATE GTest::gtest_main)
    endif()
    nemrix_warnings(${target})
    nemrix_pch(${target})
    foreach(label IN LISTS ARG_LABELS)
        set_property(GLOBAL APPEND PROPERTY NEMRIX_TESTS_${label} ${target})
    endforeach()
    add_test(NAME ${target} COMMAND ${target})
    set(serial FALSE)
    if(ARG_SERIAL)
        set(serial TRUE)
    endif()
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}" RUN_SERIAL ${serial})
    if(ARG_ENVIRONMENT)
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_LOCK)
        # Such suites are started first: one after another they hold one slot, while the others
        # take turns in the rest, rather than queueing alone at the end.
        set_tests_properties(${target} PROPERTIES RESOURCE_LOCK ${ARG_LOCK} COST 1000)
    endif()
endfunction()
