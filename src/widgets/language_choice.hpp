#pragma once

#include "i18n/app_locale.hpp"

class QWidget;

namespace th {

/// Writes the player's language choice ("app_locale") to the preferences store. When it cannot be
/// written (a read-only or full disk, no settings folder) the player is told in a warning toast over
/// `context`, in the language just chosen; the choice still holds for this run. Returns whether it was
/// stored.
bool storeLanguageChoice(AppLocale locale, QWidget* context);

}  // namespace th
