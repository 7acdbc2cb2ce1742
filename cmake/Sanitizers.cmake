if(KORVA_SANITIZE)
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_san})
    add_link_options(${_san})
    # Qt is built without UBSan's vptr instrumentation; its objects would give false reports.
    add_compile_options(-fno-sanitize=vptr)
    add_link_options(-fno-sanitize=vptr)
endif()

# ThreadSanitizer for the tests of the reading thread, the label job and the tag client; it cannot
# be combined with AddressSanitizer (scripts/tsan builds and runs them in a folder of their own).
option(KORVA_TSAN "Build with ThreadSanitizer" OFF)
if(KORVA_TSAN)
    if(KORVA_SANITIZE)
        message(FATAL_ERROR "KORVA_TSAN and KORVA_SANITIZE cannot be combined")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
