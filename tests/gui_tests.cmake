# Each <name>_test.cpp of a window-test folder is one test executable, so a test
# file is all it takes to add one. They run headless on the offscreen platform.
function(lemvo_add_gui_tests library)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/tests/gui_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${library} lemvo_test_support GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
      LEMVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES)
  endforeach()
endfunction()
