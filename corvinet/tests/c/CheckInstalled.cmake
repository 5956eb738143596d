# Builds the C programs of this folder as a caller outside the tree builds them, against the
# headers and the link libraries of an install in PREFIX, with AddressSanitizer, and runs each
# over a loopback link and, with the echo peer, over the shared-memory plug-in installed beside
# the libraries. Called by the install check with PREFIX, SOURCE (this folder), WORK (a scratch
# folder), CC, CXX (the link, for the sanitizers' C++ runtime) and FLAGS (a list).
set(library_dir ${PREFIX}/lib/tessary)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output TIMEOUT 120)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\n${output}\nfailed: ${result}")
  endif()
endfunction()

foreach(build I2 I1)
  set(defines "")
  if(build STREQUAL "I1")
    set(defines -DCORVINET_INTERFACE_1)
  endif()
  set(objects "")
  foreach(source Check Channel ArrayKinds EchoPeer PiecesTest ArrayFormsTest LifetimeTest
                 RecoveryTest NumberLimitsTest)
    set(object ${WORK}/${source}_${build}.o)
    run(${CC} -std=gnu11 -g ${FLAGS} ${defines} -I${PREFIX}/include -c ${SOURCE}/${source}.c
        -o ${object})
    set(${source}_object ${object})
  endforeach()
  set(support ${Check_object} ${Channel_object} ${ArrayKinds_object})
  set(link -L${library_dir} -lQK32${build} -Wl,-rpath,${library_dir} -lpthread)
  run(${CXX} ${FLAGS} ${EchoPeer_object} ${support} ${link} -o ${WORK}/peer_${build})
  string(TOLOWER ${build} peer_build)
  foreach(program Pieces ArrayForms Lifetime Recovery NumberLimits)
    set(binary ${WORK}/${program}_${build})
    run(${CXX} ${FLAGS} ${${program}Test_object} ${support} ${link} -o ${binary})
    foreach(transport loopback shmem)
      run(${binary} ${transport} ${WORK}/peer_${build} ${peer_build})
    endforeach()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
