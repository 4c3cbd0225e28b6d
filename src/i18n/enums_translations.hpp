#pragma once

#include "i18n/app_locale.hpp"

#include <string_view>

namespace th {

/// Labels of the officer employment status.
struct EnumsEmploymentTexts {
    std::string_view employed;
    std::string_view free;
    std::string_view captured;
    std::string_view pending;
    std::string_view dead;
};

/// Labels of the officer task status.
struct EnumsTaskTexts {
    std::string_view standby;
    std::string_view onExpedition;
    std::string_view civilAffairs;
    std::string_view diplomacy;
};

/// Labels of the march mission.
struct EnumsMissionTexts {
    std::string_view none;
    std::string_view attack;
    std::string_view transfer;
    std::string_view resupply;
    std::string_view retreat;
    std::string_view retire;
    std::string_view intercept;
};

/// Labels of the faction relation level.
struct EnumsRelationTexts {
    std::string_view atWar;
    std::string_view hostile;
    std::string_view unfriendly;
    std::string_view neutral;
    std::string_view friendly;
    std::string_view allied;
};

/// The "enums" section of the catalogue: labels of the enumerations shown to the player.
struct EnumsTranslations {
    EnumsEmploymentTexts employment;
    EnumsTaskTexts task;
    EnumsMissionTexts mission;
    EnumsRelationTexts relation;
};

/// Builds the section for one locale; texts a locale does not set are the zh-CN ones.
EnumsTranslations buildEnumsTranslations(AppLocale locale);

}  // namespace th
