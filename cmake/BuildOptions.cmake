# Our warnings, the hardening and the paths kept out of the objects, as one
# target that our own targets link (the engine passes it on to everything
# built on it), so that code from elsewhere built here, such as GoogleTest
# in a cross build, keeps its own flags.
add_library(corvalen_build_options INTERFACE)

if(MSVC)
  target_compile_options(corvalen_build_options INTERFACE /W4 $<$<BOOL:${CORVALEN_WERROR}>:/WX>)
else()
  target_compile_options(corvalen_build_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                                          $<$<BOOL:${CORVALEN_WERROR}>:-Werror>)
endif()

if(UNIX AND NOT CORVALEN_SANITIZE)
  # The hardening Debian expects of what it installs.
  target_compile_options(corvalen_build_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  target_link_options(corvalen_build_options INTERFACE -Wl,-z,relro,-z,now)
endif()

if(NOT MSVC)
  # The same bytes from every folder: no path of the sources or of the build
  # in the objects (debug information, __FILE__). The build folder's map
  # comes last, so it wins when the build is inside the sources.
  target_compile_options(corvalen_build_options INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                                                          -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()
if(WIN32 AND NOT MSVC)
  # Nor the time of the link in the Windows programs' headers.
  target_link_options(corvalen_build_options INTERFACE -Wl,--no-insert-timestamp)
endif()

if(WIN32)
  # windows.h without its rarely used parts and without its min and max macros.
  target_compile_definitions(corvalen_build_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

if(CORVALEN_SANITIZE)
  # Tests that take away what the sanitizers themselves need look here.
  target_compile_definitions(corvalen_build_options INTERFACE CORVALEN_SANITIZED)
  target_compile_options(corvalen_build_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                                          -fno-omit-frame-pointer)
  target_link_options(corvalen_build_options INTERFACE -fsanitize=address,undefined)
endif()
