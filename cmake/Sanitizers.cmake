# Applies WENDREL_SANITIZERS (a comma-separated list for -fsanitize=) to every
# target, JUCE included, so that instrumented and plain code never mix.
if(WENDREL_SANITIZERS)
    add_compile_options(-fsanitize=${WENDREL_SANITIZERS} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${WENDREL_SANITIZERS})
    if(WENDREL_SANITIZERS MATCHES "thread")
        # gcc warns that ThreadSanitizer does not model standalone fences.
        add_compile_options(-Wno-error=tsan)
    endif()
    if(WENDREL_SANITIZERS MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
