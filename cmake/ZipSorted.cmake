# Run by CPack once the Windows zip is made: the zip made again with its
# members in sorted order, its time stamps in UTC, so that the same sources
# give the same bytes on any file system, in any time zone. CPack lists the
# members in the order the folder gives them, and zip stamps are local
# times. (Every stamp is SOURCE_DATE_EPOCH when that is set, as CPack's own.)
set(ENV{TZ} UTC)
foreach(_zip IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _zip MATCHES "\\.zip$")
    continue()
  endif()
  set(_unpacked ${_zip}.members)
  file(REMOVE_RECURSE ${_unpacked})
  file(MAKE_DIRECTORY ${_unpacked})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${_zip} WORKING_DIRECTORY ${_unpacked} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE _members LIST_DIRECTORIES false RELATIVE ${_unpacked} ${_unpacked}/*)
  list(SORT _members)
  list(JOIN _members "\n" _list)
  file(WRITE ${_zip}.list "${_list}\n")
  file(REMOVE ${_zip})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip --files-from=${_zip}.list
                  WORKING_DIRECTORY ${_unpacked} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_unpacked} ${_zip}.list)
endforeach()
