# The resource-script parser: the standard library alone, so it builds without
# Qt as well, for its tests under the sanitizers and for its fuzz target.
add_library(lemvo_resource_script STATIC ${CMAKE_CURRENT_LIST_DIR}/resource_script.cpp)
target_include_directories(lemvo_resource_script PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lemvo_resource_script PUBLIC lemvo_files)
