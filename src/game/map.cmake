# map: the map view (scene, markers, marches, encounters) on Qt Gui; no Widgets here.
find_package(Qt6 REQUIRED COMPONENTS Gui)
th_layer(map STATIC FOLDERS game BELOW ${TH_RULES_FOLDERS} LINKS rules Qt6::Gui)
set_target_properties(map PROPERTIES AUTOMOC ON)
