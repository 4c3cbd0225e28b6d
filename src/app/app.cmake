# The application layer: the UI kit, screens, widgets, audio and theme (appkit, static so tests link it
# directly), the game library `app` (libapp.so) and the host program `Tarnhollow`, laid out as shipped:
#   <build>/game/Tarnhollow, <build>/game/data/libapp.so, <build>/game/data/assets/...
find_package(Qt6 REQUIRED COMPONENTS Widgets Multimedia Test DBus)

set(TH_APPKIT_DIRS app screens widgets audio theme)
set(TH_APPKIT_SOURCES)
foreach(dir ${TH_APPKIT_DIRS})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND TH_APPKIT_SOURCES ${dir_sources})
endforeach()
add_library(appkit STATIC ${TH_APPKIT_SOURCES})
set_target_properties(appkit PROPERTIES AUTOMOC ON)
target_include_directories(appkit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(appkit PUBLIC map Qt6::Widgets)
target_precompile_headers(appkit PRIVATE ${TH_PCH_RULES} ${TH_PCH_QT})

# The host's Qt implementations of the platform services (window control, screens, audio).
file(GLOB TH_HOSTPLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/platform/*.cpp)
add_library(hostplatform STATIC ${TH_HOSTPLATFORM_SOURCES})
set_target_properties(hostplatform PROPERTIES AUTOMOC ON)
target_include_directories(hostplatform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(hostplatform PUBLIC hostcore Qt6::Widgets Qt6::Multimedia Qt6::DBus)

set(TH_GAME_DIR ${CMAKE_BINARY_DIR}/game)

add_library(app SHARED ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(app PRIVATE appkit)
set_target_properties(app PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TH_GAME_DIR}/data)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Only the entry points leave the library, and its own references bind inside it: loading it then
  # has far fewer symbols to look up and relocate before the first frame.
  target_link_options(app PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
endif()

add_executable(Tarnhollow ${CMAKE_CURRENT_SOURCE_DIR}/host/main.cpp)
target_link_libraries(Tarnhollow PRIVATE hostplatform)
set_target_properties(Tarnhollow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TH_GAME_DIR})
add_dependencies(Tarnhollow app game_assets)

# The assets beside the library; file(COPY) skips files whose copy is up to date.
add_custom_target(game_assets
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/assets -DDST=${TH_GAME_DIR}/data
          -P ${CMAKE_CURRENT_LIST_DIR}/copy_assets.cmake
  COMMENT "Copying assets into game/data/assets"
  VERBATIM)

# What the screen and widget tests link: the kit, the host's Qt services and QTest.
add_library(appkit_testing INTERFACE)
target_link_libraries(appkit_testing INTERFACE appkit hostplatform Qt6::Test)
