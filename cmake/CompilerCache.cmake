# Compiles through ccache when it is installed, unless a compiler launcher was chosen
# (CMAKE_<LANG>_COMPILER_LAUNCHER on the command line or in the environment; set it
# empty to build without one). Without ccache the build is the same, only uncached.
find_program(WENDREL_CCACHE ccache)
if(WENDREL_CCACHE)
    foreach(lang C CXX)
        if(NOT DEFINED CACHE{CMAKE_${lang}_COMPILER_LAUNCHER} AND NOT DEFINED ENV{CMAKE_${lang}_COMPILER_LAUNCHER})
            set(CMAKE_${lang}_COMPILER_LAUNCHER "${WENDREL_CCACHE}")
        endif()
    endforeach()
endif()
