# What Windows users get beside the programs: README.txt written for them and
# LICENSE.txt, both with CR LF line ends, in the zip and in the MSI package,
# which Debian's wixl makes (target msi, in the build's packages/ folder).

# The package's names and product code, which README.txt gives.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CORVALEN_MSI_BITS 64)
  set(CORVALEN_MSI_ARCH x64)
else()
  set(CORVALEN_MSI_BITS 32)
  set(CORVALEN_MSI_ARCH x86)
endif()
set(CORVALEN_WINDOWS_PACKAGE corvalen-${PROJECT_VERSION}-win${CORVALEN_MSI_BITS})
include(${CMAKE_CURRENT_LIST_DIR}/MsiCodes.cmake)
corvalen_msi_product_code(CORVALEN_MSI_PRODUCT_CODE ${PROJECT_VERSION} ${CORVALEN_MSI_ARCH})

set(CORVALEN_WINDOWS_DOCS ${CMAKE_BINARY_DIR}/windows-docs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${CORVALEN_WINDOWS_DOCS}/README.lf @ONLY)
foreach(pair "README.lf;README.txt" "${PROJECT_SOURCE_DIR}/LICENSE;LICENSE.txt")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(NOT IS_ABSOLUTE ${from})
    set(from ${CORVALEN_WINDOWS_DOCS}/${from})
  endif()
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  file(CONFIGURE OUTPUT ${CORVALEN_WINDOWS_DOCS}/${to} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_SOURCE_DIR}/LICENSE
             ${CMAKE_CURRENT_LIST_DIR}/MsiCodes.cmake)
install(FILES ${CORVALEN_WINDOWS_DOCS}/README.txt ${CORVALEN_WINDOWS_DOCS}/LICENSE.txt
        DESTINATION ${CORVALEN_INSTALL_DOCDIR})

find_program(CORVALEN_WIXL wixl)
find_program(CORVALEN_MSIBUILD msibuild)
find_program(CORVALEN_MSIINFO msiinfo)
find_program(CORVALEN_FAKETIME faketime)
if(NOT CORVALEN_WIXL OR NOT CORVALEN_MSIBUILD OR NOT CORVALEN_MSIINFO OR NOT CORVALEN_FAKETIME OR NOT TARGET corvalen)
  message(STATUS "No wixl, msitools or faketime, or no native window: no MSI package")
  return()
endif()

# Component identities differ between the 64-bit and the 32-bit package;
# the upgrade code is the same, so either replaces the other.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CORVALEN_MSI_WIN64 yes)
  set(CORVALEN_MSI_PROGRAM_FILES ProgramFiles64Folder)
  set(CORVALEN_MSI_GUID_WINDOW D1579687-9F49-4E63-9A03-BC40A8D2F62B)
  set(CORVALEN_MSI_GUID_EXTRACTOR 34DB1623-1F69-41EE-8CEF-C167531556C5)
  set(CORVALEN_MSI_GUID_DOCUMENTS 8CE7F2AE-7C30-4A31-95B6-1F40BFF491C8)
  set(CORVALEN_MSI_GUID_SHORTCUT 1DF3D89F-877F-4C65-BAF8-C910B95CA74A)
else()
  set(CORVALEN_MSI_WIN64 no)
  set(CORVALEN_MSI_PROGRAM_FILES ProgramFilesFolder)
  set(CORVALEN_MSI_GUID_WINDOW 97A56313-34BC-46AD-8C70-1DC67A26CFDA)
  set(CORVALEN_MSI_GUID_EXTRACTOR 7D1976F3-620F-43F9-9C3D-C4F7B2A735C8)
  set(CORVALEN_MSI_GUID_DOCUMENTS 1BD8CCDC-9E0C-4B27-B8E9-F64CCAD6DC96)
  set(CORVALEN_MSI_GUID_SHORTCUT 865F369B-2133-4477-9CE5-AB52E82AA01C)
endif()
set(CORVALEN_MSI_ICON ${PROJECT_SOURCE_DIR}/app/resources/Corvalen.ico)
set(CORVALEN_MSI_STAGE ${CMAKE_BINARY_DIR}/msi-stage)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/corvalen.wxs.in ${CMAKE_BINARY_DIR}/corvalen.wxs @ONLY)
set(CORVALEN_MSI ${CMAKE_BINARY_DIR}/packages/${CORVALEN_WINDOWS_PACKAGE}.msi)

# How the package is made from corvalen.wxs and msi-stage/ in the build, by
# the build and by the test that makes others like it.
set(CORVALEN_MSI_MAKE ${CMAKE_COMMAND} -DWIXL=${CORVALEN_WIXL} -DMSIBUILD=${CORVALEN_MSIBUILD}
    -DMSIINFO=${CORVALEN_MSIINFO} -DFAKETIME=${CORVALEN_FAKETIME} -DARCH=${CORVALEN_MSI_ARCH}
    "-DSUBJECT=Corvalen ${PROJECT_VERSION} (${CORVALEN_MSI_BITS}-bit)" -DWXS=corvalen.wxs)

# The programs without their symbols, as in the zip, in msi-stage/ (a fresh
# one: what it holds is what the package holds).
add_custom_command(
  OUTPUT ${CORVALEN_MSI}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CORVALEN_MSI_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVALEN_MSI_STAGE} ${CMAKE_BINARY_DIR}/packages
  COMMAND ${CMAKE_COMMAND} -E copy ${CORVALEN_WINDOWS_DOCS}/README.txt ${CORVALEN_WINDOWS_DOCS}/LICENSE.txt
          ${CORVALEN_MSI_ICON} ${CORVALEN_MSI_STAGE}/
  # wixl takes the files' names relative to where it runs.
  COMMAND ${CORVALEN_MSI_MAKE} -DOUTPUT=${CORVALEN_MSI} -DSTRIP=${CMAKE_STRIP}
          -DPROGRAMS=$<TARGET_FILE:corvalen>$<SEMICOLON>$<TARGET_FILE:corvalen-extract>
          -P ${CMAKE_CURRENT_LIST_DIR}/MsiPackage.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS corvalen corvalen-extract ${CMAKE_BINARY_DIR}/corvalen.wxs ${CORVALEN_MSI_ICON}
          ${CORVALEN_WINDOWS_DOCS}/README.txt ${CORVALEN_WINDOWS_DOCS}/LICENSE.txt
          ${CMAKE_CURRENT_LIST_DIR}/MsiPackage.cmake ${CMAKE_CURRENT_LIST_DIR}/MsiCodes.cmake
  COMMENT "Making the MSI package with wixl"
  VERBATIM)
add_custom_target(msi ALL DEPENDS ${CORVALEN_MSI})

# Installed and removed in the tests' Wine prefix.
if(BUILD_TESTING AND CORVALEN_WINE)
  add_test(NAME msi_install_and_remove
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/msi-test.sh ${CORVALEN_WINE} ${CORVALEN_MSI}
                   ${CORVALEN_MSI_BITS} ${CMAKE_BINARY_DIR}/corvalen.wxs ${CORVALEN_MSI_MAKE})
  set_tests_properties(msi_install_and_remove PROPERTIES TIMEOUT 300)
endif()
