# The application layers: the UI kit, audio, widgets, screens and start-up (static, so tests link them
# directly), the game library `app` (libapp.so) and the host program `Tarnhollow`, laid out as shipped:
#   <build>/game/Tarnhollow, <build>/game/data/libapp.so, <build>/game/data/assets/...
find_package(Qt6 REQUIRED COMPONENTS Widgets Multimedia Test DBus)

# The layers above the map, bottom to top: the UI kit (navigator, dialogs service, fonts, icons, theme),
# the audio manager, the widgets and dialogs, the screens, and the start-up wiring (root view, entry).
set(TH_MAP_FOLDERS game ${TH_RULES_FOLDERS})
th_layer(kit STATIC FOLDERS app theme BELOW ${TH_MAP_FOLDERS} LINKS map Qt6::Widgets)
target_precompile_headers(kit PRIVATE ${TH_PCH_RULES} ${TH_PCH_QT})
th_layer(audio STATIC FOLDERS audio BELOW app theme ${TH_MAP_FOLDERS} LINKS kit)
th_layer(widgets STATIC FOLDERS widgets BELOW audio app theme ${TH_MAP_FOLDERS} LINKS audio)
th_layer(screens STATIC FOLDERS screens BELOW widgets audio app theme ${TH_MAP_FOLDERS} LINKS widgets)
th_layer(startup STATIC FOLDERS startup BELOW screens widgets audio app theme ${TH_MAP_FOLDERS} LINKS screens)
foreach(layer audio widgets screens startup)
  target_precompile_headers(${layer} REUSE_FROM kit)
endforeach()
foreach(layer kit audio widgets screens startup)
  set_target_properties(${layer} PROPERTIES AUTOMOC ON)
endforeach()
set(TH_APP_FOLDERS startup screens widgets audio app theme ${TH_MAP_FOLDERS})

# What the game library, the tests and the benchmarks link for the whole application layer.
add_library(appkit INTERFACE)
target_link_libraries(appkit INTERFACE startup)

# The host's Qt implementations of the platform services (window control, screens, audio).
file(GLOB TH_HOSTPLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/host/platform/*.cpp)
add_library(hostplatform STATIC ${TH_HOSTPLATFORM_SOURCES})
set_target_properties(hostplatform PROPERTIES AUTOMOC ON)
th_layer_include_root(hostplatform host host app/platform)
target_link_libraries(hostplatform PUBLIC hostcore Qt6::Widgets Qt6::Multimedia Qt6::DBus)
# The first frame as the X window's background (see x11_window_background.cpp); without xcb's headers the
# window maps as Qt maps it.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TH_XCB QUIET IMPORTED_TARGET xcb)
endif()
if(TH_XCB_FOUND)
  target_link_libraries(hostplatform PRIVATE PkgConfig::TH_XCB)
  target_compile_definitions(hostplatform PRIVATE TH_HOST_XCB=1)
else()
  message(STATUS "xcb not found: the host window maps without its first frame as background")
endif()

set(TH_GAME_DIR ${CMAKE_BINARY_DIR}/game)

add_library(app SHARED ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
th_layer_include_root(app app ${TH_APP_FOLDERS})
target_link_libraries(app PRIVATE appkit)
set_target_properties(app PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TH_GAME_DIR}/data)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Only the entry points leave the library, and its own references bind inside it: loading it then
  # has far fewer symbols to look up and relocate before the first frame.
  target_link_options(app PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
endif()

add_executable(Tarnhollow ${CMAKE_CURRENT_SOURCE_DIR}/host/main.cpp)
th_layer_include_root(Tarnhollow host host app/platform)
target_link_libraries(Tarnhollow PRIVATE hostplatform)
# Whether the game library's logger writes anything, for the message of a start that failed silently.
target_compile_definitions(Tarnhollow PRIVATE TH_DEV_BUILD=${TH_DEV_BUILD})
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
