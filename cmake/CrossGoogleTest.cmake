# A cross build cannot use the host's GoogleTest libraries: it builds
# Debian's GoogleTest sources (package googletest) for the target instead,
# and lets find_package(GTest) find those targets.
set(CORVALEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${CORVALEN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${CORVALEN_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Our warning flags are for our code, not for GoogleTest's.
get_directory_property(_corvalen_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${CORVALEN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_corvalen_options}")

set(_corvalen_gtest_config ${CMAKE_BINARY_DIR}/googletest-config)
file(WRITE ${_corvalen_gtest_config}/GTestConfig.cmake
  "set(GTest_FOUND TRUE)\n")
set(GTest_DIR ${_corvalen_gtest_config} CACHE PATH "" FORCE)
