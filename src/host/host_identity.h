/* The host's names and version, in one place: the Windows resource script and the C++ host both read
   them. Plain preprocessor definitions, because the resource compiler understands nothing else. */
#ifndef TH_HOST_IDENTITY_H
#define TH_HOST_IDENTITY_H

/* The application's identifier in reverse-domain form; with the product name it names the folder that
   holds the preferences file. */
#define TH_HOST_COMPANY_NAME "org.tarnhollow"
#define TH_HOST_PRODUCT_NAME "Tarnhollow"
/* Version before the "+", build number after it; the title screen shows both. */
#define TH_HOST_PRODUCT_VERSION "1.0.0+69"
#define TH_HOST_FILE_VERSION_NUMBERS 1, 0, 0, 69
#define TH_HOST_COPYRIGHT "Copyright (C) 2026 The Tarnhollow developers"
#define TH_HOST_EXE_NAME "Tarnhollow.exe"
/* The title the window is created with; the game sets its own before the window is first shown. */
#define TH_HOST_WINDOW_TITLE "Tarnhollow host"
/* Resource identifiers. */
#define TH_HOST_ICON_ID 101

#endif
