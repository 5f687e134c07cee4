# The MSI package's identities. The upgrade code never changes, so that any
# later version replaces an earlier one. The product code is a name-based
# UUID of the version and the architecture: every build of one version is
# the same product (installed again, it is a repair, never a second entry in
# Apps & features), and the same commit gives the same package.
# Run as a script (cmake -DVERSION=1.0.1 -DARCH=x64 -P MsiCodes.cmake), it
# prints the product code of that version.
set(CORVALEN_MSI_UPGRADE_CODE 13238C6B-60A9-43DD-9311-49B9F3007A19)

function(corvalen_msi_product_code out version arch)
  string(UUID code NAMESPACE ${CORVALEN_MSI_UPGRADE_CODE} NAME "Corvalen ${version} ${arch}" TYPE SHA1 UPPER)
  set(${out} ${code} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED VERSION OR NOT DEFINED ARCH)
    message(FATAL_ERROR "Usage: cmake -DVERSION=1.0.0 -DARCH=x64|x86 -P MsiCodes.cmake")
  endif()
  corvalen_msi_product_code(code ${VERSION} ${ARCH})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${code})
endif()
