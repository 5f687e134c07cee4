# A cross build cannot use the host's GoogleTest libraries: it builds
# Debian's GoogleTest sources (package googletest) for the target instead,
# which name their targets as find_package(GTest) does (GTest::gtest,
# GTest::gtest_main). Our warnings are not theirs: they come with
# corvalen_build_options, which these do not link.
set(CORVALEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${CORVALEN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${CORVALEN_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CORVALEN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
