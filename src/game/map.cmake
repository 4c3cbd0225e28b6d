# map: the map view (scene, markers, marches, encounters) on Qt Gui; no Widgets here.
find_package(Qt6 REQUIRED COMPONENTS Gui)
file(GLOB_RECURSE TH_MAP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(map STATIC ${TH_MAP_SOURCES})
set_target_properties(map PROPERTIES AUTOMOC ON)
target_include_directories(map PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(map PUBLIC rules Qt6::Gui)
