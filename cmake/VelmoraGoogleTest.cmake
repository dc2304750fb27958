# GoogleTest and GoogleMock as GTest::gtest, GTest::gtest_main, GTest::gmock
# and GTest::gmock_main. A native build finds the installed package; a cross
# build compiles the sources in VELMORA_GTEST_SOURCE_DIR (Debian's
# /usr/src/googletest, set by the cross toolchain files) with its own compiler.
if(VELMORA_GTEST_SOURCE_DIR)
    message(STATUS "GoogleTest: built from ${VELMORA_GTEST_SOURCE_DIR}")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${VELMORA_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(gtarget gtest gtest_main gmock gmock_main)
        # SYSTEM, so that -Werror judges only our code.
        get_target_property(dirs ${gtarget} INTERFACE_INCLUDE_DIRECTORIES)
        set_target_properties(${gtarget} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
    endforeach()
else()
    find_package(GTest REQUIRED)
endif()
