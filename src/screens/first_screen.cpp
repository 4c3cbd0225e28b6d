/*
 * Builds the navigator's first route: a new title screen with no parent, so the caller takes
 * ownership.
 */
#include "screens/first_screen.hpp"

#include "screens/title_screen.hpp"

namespace th {

QWidget* makeFirstScreen() { return new TitleScreen; }

}  // namespace th
