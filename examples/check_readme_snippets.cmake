# Checks that every code block the README marks as quoted from a file
# ("<!-- quoted from <path> -->" right before a ```cpp block) appears in that
# file word for word, so the README's examples stay those that are compiled.
#   cmake -DROOT=<source root> -P check_readme_snippets.cmake

cmake_minimum_required(VERSION 3.16)

set(marker "<!-- quoted from ")
file(READ "${ROOT}/README.md" readme)
set(failures "")
set(count 0)
while(TRUE)
    string(FIND "${readme}" "${marker}" at)
    if(at EQUAL -1)
        break()
    endif()
    string(LENGTH "${marker}" markerLength)
    math(EXPR pathStart "${at} + ${markerLength}")
    string(SUBSTRING "${readme}" ${pathStart} -1 readme)
    string(FIND "${readme}" " -->" pathEnd)
    string(SUBSTRING "${readme}" 0 ${pathEnd} path)
    string(FIND "${readme}" "```cpp\n" blockStart)
    math(EXPR blockStart "${blockStart} + 7")
    string(SUBSTRING "${readme}" ${blockStart} -1 readme)
    string(FIND "${readme}" "```" blockEnd)
    string(SUBSTRING "${readme}" 0 ${blockEnd} block)
    string(SUBSTRING "${readme}" ${blockEnd} -1 readme)

    file(READ "${ROOT}/${path}" source)
    string(FIND "${source}" "${block}" found)
    if(found EQUAL -1)
        string(APPEND failures "  not found in ${path}:\n${block}\n")
    endif()
    math(EXPR count "${count} + 1")
endwhile()

if(count EQUAL 0)
    message(FATAL_ERROR "README.md quotes no example")
endif()
if(failures)
    message(FATAL_ERROR "README.md quotes code that is no longer in the examples:\n${failures}")
endif()
message(STATUS "README.md: ${count} quoted snippet(s) match the examples")
