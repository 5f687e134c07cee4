# Makes the MSI package with wixl from a .wxs whose files are in msi-stage/
# beside it, so that the same files give the same bytes: the files' times in
# the cabinet and the package's own are SOURCE_DATE_EPOCH (or the release's
# date when it is not set), and its package code is a UUID of what it holds.
# wixl takes its times from the clock and draws a package code at random:
# it runs under faketime, and the code is set afterwards with msibuild.
# cmake -DWIXL=... -DMSIBUILD=... -DMSIINFO=... -DFAKETIME=... -DARCH=x64|x86 -DSUBJECT=...
#       -DWXS=corvalen.wxs -DOUTPUT=package.msi [-DSTRIP=... -DPROGRAMS=a.exe;b.exe]
#       -P MsiPackage.cmake
# (run in the folder of the .wxs). With STRIP, the PROGRAMS are put in
# msi-stage/ first without their symbols, their link time SOURCE_DATE_EPOCH too.
include(${CMAKE_CURRENT_LIST_DIR}/MsiCodes.cmake)
foreach(name WIXL MSIBUILD MSIINFO FAKETIME ARCH SUBJECT WXS OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "MsiPackage.cmake: ${name} is not given")
  endif()
endforeach()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} 1797292800)  # 2026-12-15, the release
endif()
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S" UTC)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "MsiPackage.cmake: '${command}' failed: ${status}")
  endif()
endfunction()

if(DEFINED STRIP)
  foreach(program IN LISTS PROGRAMS)
    get_filename_component(name ${program} NAME)
    run(${STRIP} -o msi-stage/${name} ${program})
  endforeach()
endif()

# What the package holds, in a fixed order: the .wxs and every staged file.
file(GLOB staged LIST_DIRECTORIES false RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} msi-stage/*)
list(SORT staged)
file(SHA256 ${WXS} contents)
foreach(f IN LISTS staged)
  file(SHA256 ${f} hash)
  string(APPEND contents " ${f} ${hash}")
endforeach()
string(UUID package NAMESPACE ${CORVALEN_MSI_UPGRADE_CODE} NAME "${contents}" TYPE SHA1 UPPER)

run(touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged})
file(REMOVE ${OUTPUT})
# A frozen clock, in UTC: wixl writes local times.
set(frozen ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${stamp}")
run(${frozen} ${WIXL} --arch ${ARCH} -o ${OUTPUT} ${WXS})
# msibuild sets the subject, author, platform and package code together.
execute_process(COMMAND ${MSIINFO} suminfo ${OUTPUT} OUTPUT_VARIABLE summary RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT summary MATCHES "\nTemplate: ([^\n]*)\n")
  message(FATAL_ERROR "MsiPackage.cmake: no platform in the summary of ${OUTPUT}")
endif()
# Its platform is "x64;1033" or "Intel;1033": one argument, not a list.
string(REPLACE ";" "\\;" platform "${CMAKE_MATCH_1}")
run(${frozen} ${MSIBUILD} ${OUTPUT} -s "${SUBJECT}" "The Corvalen authors" "${platform}" "{${package}}")
