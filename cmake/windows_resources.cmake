# Gives a Windows program its version information, its icon and its application manifest.
# ORVNT_FILE_VERSION is the four-part version Windows compares when an installer replaces the program;
# the installer's test raises it to build a later release of the same tree.
set(ORVNT_FILE_VERSION "1,1,0,0" CACHE STRING "Windows programs' file version, four numbers")
set(ORVNT_ICON ${PROJECT_BINARY_DIR}/orvandis.ico)
if(NOT EXISTS ${ORVNT_ICON})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/windows/make_icon.py ${ORVNT_ICON}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

function(orvnt_windows_resources target description)
  set(ORVNT_RC_NAME ${target})
  set(ORVNT_RC_FILE ${target}.exe)
  set(ORVNT_RC_DESCRIPTION "${description}")
  set(ORVNT_RC_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/${target}.manifest)
  set(ORVNT_RC_ICON ${ORVNT_ICON})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${ORVNT_RC_MANIFEST} ${ORVNT_ICON})
endfunction()
