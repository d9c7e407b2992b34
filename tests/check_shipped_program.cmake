# What the shipped programs must not carry: Qt's test library among the shared
# libraries they need, or a product source that includes it.
# Run as: cmake "-DPROGRAMS=<program>;..." -DREADELF=<readelf> -DSOURCE_DIR=<root> -P <this>
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${READELF} -d ${program}
                  OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${program}")
  endif()
  if(NOT dynamic MATCHES "NEEDED")
    message(FATAL_ERROR "no NEEDED entries read from ${program}:\n${dynamic}")
  endif()
  if(dynamic MATCHES "NEEDED[^\n]*libQt6Test")
    message(FATAL_ERROR "${program} needs Qt's test library")
  endif()
endforeach()

set(product_globs)
foreach(folder IN ITEMS model statistics files profile drawing platform ui cli plot)
  list(APPEND product_globs ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE sources ${product_globs})
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q(Test|tTest|SignalSpy)")
  if(includes)
    message(FATAL_ERROR "${source} includes Qt's test library: ${includes}")
  endif()
endforeach()
message(STATUS "${PROGRAMS}: shipped without Qt's test library")
