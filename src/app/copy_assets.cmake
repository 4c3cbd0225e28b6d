# Copies the asset folder SRC into DST (as DST/assets); files already up to date are skipped.
file(COPY ${SRC} DESTINATION ${DST})
# The icon font ships with the game where the system has it, for machines without the package.
set(TH_ICON_FONT /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
if(EXISTS ${TH_ICON_FONT})
  file(COPY ${TH_ICON_FONT} DESTINATION ${DST}/assets/fonts)
endif()
