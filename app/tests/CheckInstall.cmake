# Installs the build into a scratch prefix and checks that the desktop integration and the link
# libraries' headers arrived.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(file
    bin/tessary
    share/applications/tessary.desktop
    share/mime/packages/tessary.xml
    share/icons/hicolor/scalable/apps/tessary.svg
    include/corvinet/corvinet.h)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The link libraries as a C program outside the tree uses them, from the install alone.
if(C_TESTS)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPREFIX=${PREFIX} -DSOURCE=${C_TESTS}
                          -DWORK=${PREFIX}-c -DCC=${CC} -DCXX=${CXX} "-DFLAGS=${FLAGS}"
                          -P ${C_TESTS}/CheckInstalled.cmake
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the C programs failed against the installed libraries")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
