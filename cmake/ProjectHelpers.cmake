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

# Lets tests, benchmarks and tools link the shared code without compiling JUCE again.
function(wendrel_link_shared_code target)
    target_link_libraries(${target} PRIVATE WendrelDeEsser)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:WendrelDeEsser,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:WendrelDeEsser,COMPILE_DEFINITIONS>)
endfunction()
