# One sanitizer set for the whole build, so that every test runs instrumented.
#   -DVELMORA_SANITIZE=address,undefined   ASan + UBSan, halting on the first report
#   -DVELMORA_SANITIZE=thread              TSan
set(VELMORA_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
message(STATUS "VELMORA_SANITIZE: '${VELMORA_SANITIZE}'")

if(VELMORA_SANITIZE)
    add_compile_options(-fsanitize=${VELMORA_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${VELMORA_SANITIZE})
    if(VELMORA_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()
