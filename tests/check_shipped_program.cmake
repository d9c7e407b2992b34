# What the shipped program must not carry: Qt's test library among the shared
# libraries it needs, or a product source (platform/, ui/) that includes it.
# Run as: cmake -DPROGRAM=<lemvo> -DREADELF=<readelf> -DSOURCE_DIR=<root> -P <this>
execute_process(COMMAND ${READELF} -d ${PROGRAM}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
if(NOT dynamic MATCHES "NEEDED.*libQt6Widgets")
  message(FATAL_ERROR "no NEEDED entries read from ${PROGRAM}:\n${dynamic}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*libQt6Test")
  message(FATAL_ERROR "${PROGRAM} needs Qt's test library")
endif()

file(GLOB_RECURSE sources ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
     ${SOURCE_DIR}/ui/*.h ${SOURCE_DIR}/ui/*.cpp)
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q(Test|tTest|SignalSpy)")
  if(includes)
    message(FATAL_ERROR "${source} includes Qt's test library: ${includes}")
  endif()
endforeach()
message(STATUS "${PROGRAM} ships without Qt's test library")
