# What is installed besides the programs, and the packages CPack makes from
# it: a .deb for Debian 12, a .zip for Windows.

set(CORVALEN_SUMMARY "picks the data-changing SQL statements out of a debug log")
string(CONCAT CORVALEN_DESCRIPTION
    "Corvalen reads a JD Edwards debug log, picks out the INSERT, UPDATE and\n"
    "DELETE statements that begin with the texts given, at the column given,\n"
    "and writes them one per line, each followed by a separator, to a\n"
    "statements file that a DBA can replay or review. corvalen is the desktop\n"
    "program; corvalen-extract is the same engine without a window, for\n"
    "servers and scripts.")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackages.cmake)
else()
  # The licence as Debian's copyright file: the MIT text is Debian's Expat.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" _terms "${_licence}")
  string(REGEX REPLACE "\n+$" "" _terms "${_terms}")
  string(REPLACE "\n\n" "\n.\n" _terms "${_terms}")
  string(REPLACE "\n" "\n " _terms " ${_terms}")
  file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Corvalen\n"
       "Upstream-Contact: the Corvalen authors\n"
       "\n"
       "Files: *\n"
       "Copyright: 2026 the Corvalen authors\n"
       "License: Expat\n"
       "${_terms}\n")

  set(CORVALEN_DEBIAN_REVISION 1)
  set(CORVALEN_MAINTAINER "The Corvalen authors <corvalen@example.org>")
  # The changelog's date is the sources' own, not the build's, so that two
  # builds of one commit make the same package: SOURCE_DATE_EPOCH when the
  # builder sets it, else the last commit's time, else (sources without
  # their history) the release's day.
  set(_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT _date_epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE _date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT _date_epoch MATCHES "^[0-9]+$")
    set(_date_epoch 1797292800)  # 2026-12-15
  endif()
  # string(TIMESTAMP) tells the time SOURCE_DATE_EPOCH holds when it is set.
  set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${_date_epoch})
  string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(_saved_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} ${_saved_epoch})
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/debian/changelog.Debian
       "corvalen (${PROJECT_VERSION}-${CORVALEN_DEBIAN_REVISION}) unstable; urgency=medium\n"
       "\n"
       "  * Release ${PROJECT_VERSION}.\n"
       "\n"
       " -- ${CORVALEN_MAINTAINER}  ${_changelog_date}\n")
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)

  # Two packages from one build: corvalen-extract for servers, without Qt,
  # and corvalen, the window. Each has the documents Debian asks of it.
  set(_package_extract corvalen-extract)
  set(_package_window corvalen)
  # The packages are made for users, not for Debian's archive: no ITP bug.
  set(_overrides_extract
      "corvalen-extract: initial-upload-closes-no-bugs [usr/share/doc/corvalen-extract/changelog.Debian.gz:1]\n")
  # The window is built with -D_FORTIFY_SOURCE=2 like the extractor (the
  # package test checks the flags), but the only calls fortification could
  # guard in it (read, poll) take buffers whose size is known at run time
  # alone, so no checked variant is linked in.
  set(_overrides_window
      "corvalen: initial-upload-closes-no-bugs [usr/share/doc/corvalen/changelog.Debian.gz:1]\n"
      "corvalen: hardening-no-fortify-functions [usr/bin/corvalen]\n")
  foreach(_component extract window)
    set(_package ${_package_${_component}})
    install(FILES README.md ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_package} COMPONENT ${_component})
    file(WRITE ${CMAKE_BINARY_DIR}/debian/${_package}.lintian-overrides ${_overrides_${_component}})
    install(FILES ${CMAKE_BINARY_DIR}/debian/${_package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${_package} COMPONENT ${_component})
  endforeach()
endif()

set(CPACK_PACKAGE_NAME corvalen)
set(CPACK_PACKAGE_VENDOR "the Corvalen authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CORVALEN_SUMMARY}")
else()
  # CPack's own default, which its Debian generator takes as "no summary":
  # each package's summary is then the first line of its own description
  # (below) instead of one put before it.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
endif()
set(CPACK_PACKAGE_DESCRIPTION "${CORVALEN_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME corvalen-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZipSorted.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL extract)
  if(CORVALEN_BUILD_UI)
    list(APPEND CPACK_COMPONENTS_ALL window)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVALEN_DEBIAN_REVISION})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVALEN_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SOURCE corvalen)
  set(CPACK_DEBIAN_PACKAGE_SECTION database)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

  set(CPACK_DEBIAN_EXTRACT_PACKAGE_NAME corvalen-extract)
  set(CPACK_COMPONENT_EXTRACT_DESCRIPTION
      "${CORVALEN_SUMMARY} (command line)\n${CORVALEN_DESCRIPTION}\n\nThis package holds corvalen-extract, with its manual page and its\ncompletions for bash, zsh and fish. It needs no graphical libraries.")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME corvalen)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION x11)
  # Its manual page points to the extractor's for the records both write.
  # The layout was made for the widths of "MS Sans Serif": without a font of
  # the same metrics (DejaVu alone), captions run under their fields and the
  # About text is cut.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS
      "corvalen-extract (= ${PROJECT_VERSION}-${CORVALEN_DEBIAN_REVISION}), fonts-liberation2 | fonts-liberation | fonts-croscore")
  set(CPACK_COMPONENT_WINDOW_DESCRIPTION
      "${CORVALEN_SUMMARY} (window)\n${CORVALEN_DESCRIPTION}\n\nThis package holds the window, corvalen, with its manual page, desktop\nentry, icons and AppStream metadata.")
endif()

include(CPack)
