#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "i18n/app_locale.hpp"
#include "i18n/catalogue_texts.hpp"

namespace th {

#define TH_TEXT_FIELD(key, zhCn, zhTw, ja, en) std::string_view key;

/// Texts of the catalogue section `app` in one locale.
struct AppTexts {
    TH_TEXTS_APP(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `common` in one locale.
struct CommonTexts {
    TH_TEXTS_COMMON(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `title` in one locale.
struct TitleTexts {
    TH_TEXTS_TITLE(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `scenario` in one locale.
struct ScenarioTexts {
    TH_TEXTS_SCENARIO(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `situationIntro` in one locale.
struct SituationIntroTexts {
    TH_TEXTS_SITUATION_INTRO(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `factionSelect` in one locale.
struct FactionSelectTexts {
    TH_TEXTS_FACTION_SELECT(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `enums` in one locale.
struct EnumsTexts {
    TH_TEXTS_ENUMS(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.employment` in one locale.
struct EnumsEmploymentTexts {
    TH_TEXTS_ENUMS_EMPLOYMENT(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.task` in one locale.
struct EnumsTaskTexts {
    TH_TEXTS_ENUMS_TASK(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.mission` in one locale.
struct EnumsMissionTexts {
    TH_TEXTS_ENUMS_MISSION(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.relation` in one locale.
struct EnumsRelationTexts {
    TH_TEXTS_ENUMS_RELATION(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.troopType` in one locale.
struct EnumsTroopTypeTexts {
    TH_TEXTS_ENUMS_TROOP_TYPE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.officerSort` in one locale.
struct EnumsOfficerSortTexts {
    TH_TEXTS_ENUMS_OFFICER_SORT(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `enums.citySort` in one locale.
struct EnumsCitySortTexts {
    TH_TEXTS_ENUMS_CITY_SORT(TH_TEXT_FIELD)
};
/// The section `enums`: its own texts and its subsections.
struct EnumsTranslations : EnumsTexts {
    EnumsEmploymentTexts employment;
    EnumsTaskTexts task;
    EnumsMissionTexts mission;
    EnumsRelationTexts relation;
    EnumsTroopTypeTexts troopType;
    EnumsOfficerSortTexts officerSort;
    EnumsCitySortTexts citySort;
};

/// Texts of the catalogue section `notification` in one locale.
struct NotificationTexts {
    TH_TEXTS_NOTIFICATION(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `notification.declareWar` in one locale.
struct NotificationDeclareWarTexts {
    TH_TEXTS_NOTIFICATION_DECLARE_WAR(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `notification.cityConquered` in one locale.
struct NotificationCityConqueredTexts {
    TH_TEXTS_NOTIFICATION_CITY_CONQUERED(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `notification.ceasefire` in one locale.
struct NotificationCeasefireTexts {
    TH_TEXTS_NOTIFICATION_CEASEFIRE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `notification.factionDestroyed` in one locale.
struct NotificationFactionDestroyedTexts {
    TH_TEXTS_NOTIFICATION_FACTION_DESTROYED(TH_TEXT_FIELD)
};
/// The section `notification`: its own texts and its subsections.
struct NotificationTranslations : NotificationTexts {
    NotificationDeclareWarTexts declareWar;
    NotificationCityConqueredTexts cityConquered;
    NotificationCeasefireTexts ceasefire;
    NotificationFactionDestroyedTexts factionDestroyed;
};

/// Texts of the catalogue section `tutorial` in one locale.
struct TutorialTexts {
    TH_TEXTS_TUTORIAL(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `settings` in one locale.
struct SettingsTexts {
    TH_TEXTS_SETTINGS(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `city` in one locale.
struct CityTexts {
    TH_TEXTS_CITY(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `city.label` in one locale.
struct CityLabelTexts {
    TH_TEXTS_CITY_LABEL(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `city.type` in one locale.
struct CityTypeTexts {
    TH_TEXTS_CITY_TYPE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `city.menu` in one locale.
struct CityMenuTexts {
    TH_TEXTS_CITY_MENU(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `city.relocate` in one locale.
struct CityRelocateTexts {
    TH_TEXTS_CITY_RELOCATE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `city.civil` in one locale.
struct CityCivilTexts {
    TH_TEXTS_CITY_CIVIL(TH_TEXT_FIELD)
};
/// The section `city`: its own texts and its subsections.
struct CityTranslations : CityTexts {
    CityLabelTexts label;
    CityTypeTexts type;
    CityMenuTexts menu;
    CityRelocateTexts relocate;
    CityCivilTexts civil;
};

/// Texts of the catalogue section `officer` in one locale.
struct OfficerTexts {
    TH_TEXTS_OFFICER(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `officer.menu` in one locale.
struct OfficerMenuTexts {
    TH_TEXTS_OFFICER_MENU(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `officer.msg` in one locale.
struct OfficerMsgTexts {
    TH_TEXTS_OFFICER_MSG(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `officer.diplomacy` in one locale.
struct OfficerDiplomacyTexts {
    TH_TEXTS_OFFICER_DIPLOMACY(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `officer.captive` in one locale.
struct OfficerCaptiveTexts {
    TH_TEXTS_OFFICER_CAPTIVE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `officer.detail` in one locale.
struct OfficerDetailTexts {
    TH_TEXTS_OFFICER_DETAIL(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `officer.recruit` in one locale.
struct OfficerRecruitTexts {
    TH_TEXTS_OFFICER_RECRUIT(TH_TEXT_FIELD)
};
/// The section `officer`: its own texts and its subsections.
struct OfficerTranslations : OfficerTexts {
    OfficerMenuTexts menu;
    OfficerMsgTexts msg;
    OfficerDiplomacyTexts diplomacy;
    OfficerCaptiveTexts captive;
    OfficerDetailTexts detail;
    OfficerRecruitTexts recruit;
};

/// Texts of the catalogue section `battle` in one locale.
struct BattleTexts {
    TH_TEXTS_BATTLE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `battle.expedition` in one locale.
struct BattleExpeditionTexts {
    TH_TEXTS_BATTLE_EXPEDITION(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `battle.position` in one locale.
struct BattlePositionTexts {
    TH_TEXTS_BATTLE_POSITION(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `battle.march` in one locale.
struct BattleMarchTexts {
    TH_TEXTS_BATTLE_MARCH(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `battle.marchSelect` in one locale.
struct BattleMarchSelectTexts {
    TH_TEXTS_BATTLE_MARCH_SELECT(TH_TEXT_FIELD)
};
/// The section `battle`: its own texts and its subsections.
struct BattleTranslations : BattleTexts {
    BattleExpeditionTexts expedition;
    BattlePositionTexts position;
    BattleMarchTexts march;
    BattleMarchSelectTexts marchSelect;
};

/// Texts of the catalogue section `faction` in one locale.
struct FactionTexts {
    TH_TEXTS_FACTION(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `faction.menu` in one locale.
struct FactionMenuTexts {
    TH_TEXTS_FACTION_MENU(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `faction.war` in one locale.
struct FactionWarTexts {
    TH_TEXTS_FACTION_WAR(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `faction.peace` in one locale.
struct FactionPeaceTexts {
    TH_TEXTS_FACTION_PEACE(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `faction.jointWar` in one locale.
struct FactionJointWarTexts {
    TH_TEXTS_FACTION_JOINT_WAR(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `faction.diplomat` in one locale.
struct FactionDiplomatTexts {
    TH_TEXTS_FACTION_DIPLOMAT(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `faction.rating` in one locale.
struct FactionRatingTexts {
    TH_TEXTS_FACTION_RATING(TH_TEXT_FIELD)
};
/// The section `faction`: its own texts and its subsections.
struct FactionTranslations : FactionTexts {
    FactionMenuTexts menu;
    FactionWarTexts war;
    FactionPeaceTexts peace;
    FactionJointWarTexts jointWar;
    FactionDiplomatTexts diplomat;
    FactionRatingTexts rating;
};

/// Texts of the catalogue section `diplomacy` in one locale.
struct DiplomacyTexts {
    TH_TEXTS_DIPLOMACY(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `diplomacy.warRequest` in one locale.
struct DiplomacyWarRequestTexts {
    TH_TEXTS_DIPLOMACY_WAR_REQUEST(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `diplomacy.peaceRequest` in one locale.
struct DiplomacyPeaceRequestTexts {
    TH_TEXTS_DIPLOMACY_PEACE_REQUEST(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `diplomacy.jointWar` in one locale.
struct DiplomacyJointWarTexts {
    TH_TEXTS_DIPLOMACY_JOINT_WAR(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `diplomacy.notify` in one locale.
struct DiplomacyNotifyTexts {
    TH_TEXTS_DIPLOMACY_NOTIFY(TH_TEXT_FIELD)
};
/// The section `diplomacy`: its own texts and its subsections.
struct DiplomacyTranslations : DiplomacyTexts {
    DiplomacyWarRequestTexts warRequest;
    DiplomacyPeaceRequestTexts peaceRequest;
    DiplomacyJointWarTexts jointWar;
    DiplomacyNotifyTexts notify;
};

/// Texts of the catalogue section `gameOver` in one locale.
struct GameOverTexts {
    TH_TEXTS_GAME_OVER(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `save` in one locale.
struct SaveTexts {
    TH_TEXTS_SAVE(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `war` in one locale.
struct WarTexts {
    TH_TEXTS_WAR(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `war.outbreak` in one locale.
struct WarOutbreakTexts {
    TH_TEXTS_WAR_OUTBREAK(TH_TEXT_FIELD)
};
/// Texts of the catalogue section `war.ceasefire` in one locale.
struct WarCeasefireTexts {
    TH_TEXTS_WAR_CEASEFIRE(TH_TEXT_FIELD)
};
/// The section `war`: its own texts and its subsections.
struct WarTranslations : WarTexts {
    WarOutbreakTexts outbreak;
    WarCeasefireTexts ceasefire;
};

/// Texts of the catalogue section `notificationPanel` in one locale.
struct NotificationPanelTexts {
    TH_TEXTS_NOTIFICATION_PANEL(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `miniMap` in one locale.
struct MiniMapTexts {
    TH_TEXTS_MINI_MAP(TH_TEXT_FIELD)
};

/// Texts of the catalogue section `mainMap` in one locale.
struct MainMapTexts {
    TH_TEXTS_MAIN_MAP(TH_TEXT_FIELD)
};

#undef TH_TEXT_FIELD

/// The catalogue root of one locale: one member per section, each text a fixed literal of that locale
/// (the zh-CN text where the locale has none).
struct Translations {
    AppLocale locale = AppLocale::zhCn;
    AppTexts app;
    CommonTexts common;
    TitleTexts title;
    ScenarioTexts scenario;
    SituationIntroTexts situationIntro;
    FactionSelectTexts factionSelect;
    EnumsTranslations enums;
    NotificationTranslations notification;
    TutorialTexts tutorial;
    SettingsTexts settings;
    CityTranslations city;
    OfficerTranslations officer;
    BattleTranslations battle;
    FactionTranslations faction;
    DiplomacyTranslations diplomacy;
    GameOverTexts gameOver;
    SaveTexts save;
    WarTranslations war;
    NotificationPanelTexts notificationPanel;
    MiniMapTexts miniMap;
    MainMapTexts mainMap;
};

/// The root of a locale, built once per process and kept for its whole life.
const Translations& translationsFor(AppLocale locale);

/// One text of the catalogue in the four locales (null where a locale has no text of its own).
struct CatalogueText {
    const char* zhCn;
    const char* zhTw;
    const char* ja;
    const char* en;
};

/// Calls `fn` for every text of the catalogue with its section path ("city.menu") and key.
void forEachCatalogueText(
    const std::function<void(std::string_view section, std::string_view key, const CatalogueText& text)>& fn);

/// Replaces each {name} of `text` by its value; a placeholder without a value stays as it is.
std::string fillText(std::string_view text,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace th
