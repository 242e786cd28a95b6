# Strict warnings for the project's own files only: JUCE's sources warn under gcc 12.
set(WENDREL_STRICT_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion
    -Wno-sign-conversion -Werror)

# Adds the calling folder's sources to the shared-code target with strict warnings.
function(wendrel_add_sources)
    set(files "")
    foreach(f IN LISTS ARGN)
        list(APPEND files "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()
    target_sources(WendrelDeEsser PRIVATE ${files})
    set_source_files_properties(${files} TARGET_DIRECTORY WendrelDeEsser
        PROPERTIES COMPILE_OPTIONS "${WENDREL_STRICT_WARNINGS}")
endfunction()

# Applies the strict warnings to all sources of a test, benchmark or tool target.
function(wendrel_strict_target target)
    target_compile_options(${target} PRIVATE ${WENDREL_STRICT_WARNINGS})
endfunction()

# Links a static library that holds compiled JUCE modules (linked PRIVATE into it)
# and passes on its include folders and definitions, so that JUCE is not compiled again.
function(wendrel_link_compiled_juce target library)
    target_link_libraries(${target} PRIVATE ${library})
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# Lets tests, benchmarks and tools link the shared code without compiling JUCE again.
function(wendrel_link_shared_code target)
    wendrel_link_compiled_juce(${target} WendrelDeEsser)
endfunction()

# Lets a host test or benchmark load the built VST3 bundle through JUCE's hosting
# (cmake/JuceHost.cmake); the bundle is built first.
function(wendrel_link_juce_host target)
    wendrel_link_compiled_juce(${target} wendrel_juce_host)
    target_include_directories(${target} PRIVATE "${WENDREL_PLUGIN_UNDER_TEST_DIR}")
    add_dependencies(${target} WendrelDeEsser_VST3)
endfunction()
