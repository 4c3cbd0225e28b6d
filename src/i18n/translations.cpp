/*
 * Builds the whole text catalogue, one Translations root per locale, from entry lists that each
 * give a key with its zh-CN, zh-TW, Japanese and English texts. Each section builder expands one
 * list with TH_TEXT_PICK to fill its struct with one locale's texts. build then assembles every
 * section, parent parts first, into a root. translationsFor builds the four roots once and hands
 * out references to them. forEachCatalogueText walks the same lists again, yielding the raw four
 * texts per key, and fillText substitutes named {placeholders} in a chosen text.
 */
#include "i18n/translations.hpp"

#include <array>

namespace th {

namespace {

// The result is a view over the chosen literal, so it stays valid for the run. For example, with
// locale ja and a null ja text, text becomes null and the zh-CN text is returned. A locale value
// outside the four enumerators keeps the zh-CN text chosen at the start.
std::string_view pick(AppLocale locale, const char* zhCn, const char* zhTw, const char* ja, const char* en) {
    const char* text = zhCn;
    switch (locale) {
        case AppLocale::zhTw: text = zhTw; break;
        case AppLocale::ja: text = ja; break;
        case AppLocale::en: text = en; break;
        case AppLocale::zhCn: break;
    }
    // A locale without its own text shows the zh-CN one.
    return text ? text : zhCn;
}

// Expands to one assignment per list entry, naming the struct field after the entry's key. It
// relies on the local names s and locale that each builder below declares.
#define TH_TEXT_PICK(key, zhCn, zhTw, ja, en) s.key = pick(locale, zhCn, zhTw, ja, en);

// Each builder default-constructs its struct and lets the list assign every listed field. The
// maybe-unused mark on locale lets a list with no entries compile without an unused-parameter
// warning.
AppTexts buildAppTexts([[maybe_unused]] AppLocale locale) {
    AppTexts s;
    TH_TEXTS_APP(TH_TEXT_PICK)
    return s;
}
CommonTexts buildCommonTexts([[maybe_unused]] AppLocale locale) {
    CommonTexts s;
    TH_TEXTS_COMMON(TH_TEXT_PICK)
    return s;
}
TitleTexts buildTitleTexts([[maybe_unused]] AppLocale locale) {
    TitleTexts s;
    TH_TEXTS_TITLE(TH_TEXT_PICK)
    return s;
}
ScenarioTexts buildScenarioTexts([[maybe_unused]] AppLocale locale) {
    ScenarioTexts s;
    TH_TEXTS_SCENARIO(TH_TEXT_PICK)
    return s;
}
SituationIntroTexts buildSituationIntroTexts([[maybe_unused]] AppLocale locale) {
    SituationIntroTexts s;
    TH_TEXTS_SITUATION_INTRO(TH_TEXT_PICK)
    return s;
}
FactionSelectTexts buildFactionSelectTexts([[maybe_unused]] AppLocale locale) {
    FactionSelectTexts s;
    TH_TEXTS_FACTION_SELECT(TH_TEXT_PICK)
    return s;
}
EnumsTexts buildEnumsTexts([[maybe_unused]] AppLocale locale) {
    EnumsTexts s;
    TH_TEXTS_ENUMS(TH_TEXT_PICK)
    return s;
}
// Nested sections such as enums.employment have builders of their own. build puts their results
// into the matching members after the parent part is set.
EnumsEmploymentTexts buildEnumsEmploymentTexts([[maybe_unused]] AppLocale locale) {
    EnumsEmploymentTexts s;
    TH_TEXTS_ENUMS_EMPLOYMENT(TH_TEXT_PICK)
    return s;
}
EnumsTaskTexts buildEnumsTaskTexts([[maybe_unused]] AppLocale locale) {
    EnumsTaskTexts s;
    TH_TEXTS_ENUMS_TASK(TH_TEXT_PICK)
    return s;
}
EnumsMissionTexts buildEnumsMissionTexts([[maybe_unused]] AppLocale locale) {
    EnumsMissionTexts s;
    TH_TEXTS_ENUMS_MISSION(TH_TEXT_PICK)
    return s;
}
EnumsRelationTexts buildEnumsRelationTexts([[maybe_unused]] AppLocale locale) {
    EnumsRelationTexts s;
    TH_TEXTS_ENUMS_RELATION(TH_TEXT_PICK)
    return s;
}
// troopType, officerSort and citySort are nested enums sections too, and build fills them into
// t.enums the same way.
EnumsTroopTypeTexts buildEnumsTroopTypeTexts([[maybe_unused]] AppLocale locale) {
    EnumsTroopTypeTexts s;
    TH_TEXTS_ENUMS_TROOP_TYPE(TH_TEXT_PICK)
    return s;
}
EnumsOfficerSortTexts buildEnumsOfficerSortTexts([[maybe_unused]] AppLocale locale) {
    EnumsOfficerSortTexts s;
    TH_TEXTS_ENUMS_OFFICER_SORT(TH_TEXT_PICK)
    return s;
}
EnumsCitySortTexts buildEnumsCitySortTexts([[maybe_unused]] AppLocale locale) {
    EnumsCitySortTexts s;
    TH_TEXTS_ENUMS_CITY_SORT(TH_TEXT_PICK)
    return s;
}
NotificationTexts buildNotificationTexts([[maybe_unused]] AppLocale locale) {
    NotificationTexts s;
    TH_TEXTS_NOTIFICATION(TH_TEXT_PICK)
    return s;
}
NotificationDeclareWarTexts buildNotificationDeclareWarTexts([[maybe_unused]] AppLocale locale) {
    NotificationDeclareWarTexts s;
    TH_TEXTS_NOTIFICATION_DECLARE_WAR(TH_TEXT_PICK)
    return s;
}
NotificationCityConqueredTexts buildNotificationCityConqueredTexts([[maybe_unused]] AppLocale locale) {
    NotificationCityConqueredTexts s;
    TH_TEXTS_NOTIFICATION_CITY_CONQUERED(TH_TEXT_PICK)
    return s;
}
NotificationCeasefireTexts buildNotificationCeasefireTexts([[maybe_unused]] AppLocale locale) {
    NotificationCeasefireTexts s;
    TH_TEXTS_NOTIFICATION_CEASEFIRE(TH_TEXT_PICK)
    return s;
}
NotificationFactionDestroyedTexts buildNotificationFactionDestroyedTexts([[maybe_unused]] AppLocale locale) {
    NotificationFactionDestroyedTexts s;
    TH_TEXTS_NOTIFICATION_FACTION_DESTROYED(TH_TEXT_PICK)
    return s;
}
TutorialTexts buildTutorialTexts([[maybe_unused]] AppLocale locale) {
    TutorialTexts s;
    TH_TEXTS_TUTORIAL(TH_TEXT_PICK)
    return s;
}
SettingsTexts buildSettingsTexts([[maybe_unused]] AppLocale locale) {
    SettingsTexts s;
    TH_TEXTS_SETTINGS(TH_TEXT_PICK)
    return s;
}
CityTexts buildCityTexts([[maybe_unused]] AppLocale locale) {
    CityTexts s;
    TH_TEXTS_CITY(TH_TEXT_PICK)
    return s;
}
CityLabelTexts buildCityLabelTexts([[maybe_unused]] AppLocale locale) {
    CityLabelTexts s;
    TH_TEXTS_CITY_LABEL(TH_TEXT_PICK)
    return s;
}
CityTypeTexts buildCityTypeTexts([[maybe_unused]] AppLocale locale) {
    CityTypeTexts s;
    TH_TEXTS_CITY_TYPE(TH_TEXT_PICK)
    return s;
}
CityMenuTexts buildCityMenuTexts([[maybe_unused]] AppLocale locale) {
    CityMenuTexts s;
    TH_TEXTS_CITY_MENU(TH_TEXT_PICK)
    return s;
}
CityRelocateTexts buildCityRelocateTexts([[maybe_unused]] AppLocale locale) {
    CityRelocateTexts s;
    TH_TEXTS_CITY_RELOCATE(TH_TEXT_PICK)
    return s;
}
CityCivilTexts buildCityCivilTexts([[maybe_unused]] AppLocale locale) {
    CityCivilTexts s;
    TH_TEXTS_CITY_CIVIL(TH_TEXT_PICK)
    return s;
}
OfficerTexts buildOfficerTexts([[maybe_unused]] AppLocale locale) {
    OfficerTexts s;
    TH_TEXTS_OFFICER(TH_TEXT_PICK)
    return s;
}
OfficerMenuTexts buildOfficerMenuTexts([[maybe_unused]] AppLocale locale) {
    OfficerMenuTexts s;
    TH_TEXTS_OFFICER_MENU(TH_TEXT_PICK)
    return s;
}
OfficerMsgTexts buildOfficerMsgTexts([[maybe_unused]] AppLocale locale) {
    OfficerMsgTexts s;
    TH_TEXTS_OFFICER_MSG(TH_TEXT_PICK)
    return s;
}
OfficerDiplomacyTexts buildOfficerDiplomacyTexts([[maybe_unused]] AppLocale locale) {
    OfficerDiplomacyTexts s;
    TH_TEXTS_OFFICER_DIPLOMACY(TH_TEXT_PICK)
    return s;
}
OfficerCaptiveTexts buildOfficerCaptiveTexts([[maybe_unused]] AppLocale locale) {
    OfficerCaptiveTexts s;
    TH_TEXTS_OFFICER_CAPTIVE(TH_TEXT_PICK)
    return s;
}
OfficerDetailTexts buildOfficerDetailTexts([[maybe_unused]] AppLocale locale) {
    OfficerDetailTexts s;
    TH_TEXTS_OFFICER_DETAIL(TH_TEXT_PICK)
    return s;
}
OfficerRecruitTexts buildOfficerRecruitTexts([[maybe_unused]] AppLocale locale) {
    OfficerRecruitTexts s;
    TH_TEXTS_OFFICER_RECRUIT(TH_TEXT_PICK)
    return s;
}
BattleTexts buildBattleTexts([[maybe_unused]] AppLocale locale) {
    BattleTexts s;
    TH_TEXTS_BATTLE(TH_TEXT_PICK)
    return s;
}
BattleExpeditionTexts buildBattleExpeditionTexts([[maybe_unused]] AppLocale locale) {
    BattleExpeditionTexts s;
    TH_TEXTS_BATTLE_EXPEDITION(TH_TEXT_PICK)
    return s;
}
BattlePositionTexts buildBattlePositionTexts([[maybe_unused]] AppLocale locale) {
    BattlePositionTexts s;
    TH_TEXTS_BATTLE_POSITION(TH_TEXT_PICK)
    return s;
}
BattleMarchTexts buildBattleMarchTexts([[maybe_unused]] AppLocale locale) {
    BattleMarchTexts s;
    TH_TEXTS_BATTLE_MARCH(TH_TEXT_PICK)
    return s;
}
BattleMarchSelectTexts buildBattleMarchSelectTexts([[maybe_unused]] AppLocale locale) {
    BattleMarchSelectTexts s;
    TH_TEXTS_BATTLE_MARCH_SELECT(TH_TEXT_PICK)
    return s;
}
FactionTexts buildFactionTexts([[maybe_unused]] AppLocale locale) {
    FactionTexts s;
    TH_TEXTS_FACTION(TH_TEXT_PICK)
    return s;
}
FactionMenuTexts buildFactionMenuTexts([[maybe_unused]] AppLocale locale) {
    FactionMenuTexts s;
    TH_TEXTS_FACTION_MENU(TH_TEXT_PICK)
    return s;
}
FactionWarTexts buildFactionWarTexts([[maybe_unused]] AppLocale locale) {
    FactionWarTexts s;
    TH_TEXTS_FACTION_WAR(TH_TEXT_PICK)
    return s;
}
FactionPeaceTexts buildFactionPeaceTexts([[maybe_unused]] AppLocale locale) {
    FactionPeaceTexts s;
    TH_TEXTS_FACTION_PEACE(TH_TEXT_PICK)
    return s;
}
FactionJointWarTexts buildFactionJointWarTexts([[maybe_unused]] AppLocale locale) {
    FactionJointWarTexts s;
    TH_TEXTS_FACTION_JOINT_WAR(TH_TEXT_PICK)
    return s;
}
FactionDiplomatTexts buildFactionDiplomatTexts([[maybe_unused]] AppLocale locale) {
    FactionDiplomatTexts s;
    TH_TEXTS_FACTION_DIPLOMAT(TH_TEXT_PICK)
    return s;
}
FactionRatingTexts buildFactionRatingTexts([[maybe_unused]] AppLocale locale) {
    FactionRatingTexts s;
    TH_TEXTS_FACTION_RATING(TH_TEXT_PICK)
    return s;
}
DiplomacyTexts buildDiplomacyTexts([[maybe_unused]] AppLocale locale) {
    DiplomacyTexts s;
    TH_TEXTS_DIPLOMACY(TH_TEXT_PICK)
    return s;
}
DiplomacyWarRequestTexts buildDiplomacyWarRequestTexts([[maybe_unused]] AppLocale locale) {
    DiplomacyWarRequestTexts s;
    TH_TEXTS_DIPLOMACY_WAR_REQUEST(TH_TEXT_PICK)
    return s;
}
DiplomacyPeaceRequestTexts buildDiplomacyPeaceRequestTexts([[maybe_unused]] AppLocale locale) {
    DiplomacyPeaceRequestTexts s;
    TH_TEXTS_DIPLOMACY_PEACE_REQUEST(TH_TEXT_PICK)
    return s;
}
DiplomacyJointWarTexts buildDiplomacyJointWarTexts([[maybe_unused]] AppLocale locale) {
    DiplomacyJointWarTexts s;
    TH_TEXTS_DIPLOMACY_JOINT_WAR(TH_TEXT_PICK)
    return s;
}
DiplomacyNotifyTexts buildDiplomacyNotifyTexts([[maybe_unused]] AppLocale locale) {
    DiplomacyNotifyTexts s;
    TH_TEXTS_DIPLOMACY_NOTIFY(TH_TEXT_PICK)
    return s;
}
GameOverTexts buildGameOverTexts([[maybe_unused]] AppLocale locale) {
    GameOverTexts s;
    TH_TEXTS_GAME_OVER(TH_TEXT_PICK)
    return s;
}
SaveTexts buildSaveTexts([[maybe_unused]] AppLocale locale) {
    SaveTexts s;
    TH_TEXTS_SAVE(TH_TEXT_PICK)
    return s;
}
WarTexts buildWarTexts([[maybe_unused]] AppLocale locale) {
    WarTexts s;
    TH_TEXTS_WAR(TH_TEXT_PICK)
    return s;
}
WarOutbreakTexts buildWarOutbreakTexts([[maybe_unused]] AppLocale locale) {
    WarOutbreakTexts s;
    TH_TEXTS_WAR_OUTBREAK(TH_TEXT_PICK)
    return s;
}
WarCeasefireTexts buildWarCeasefireTexts([[maybe_unused]] AppLocale locale) {
    WarCeasefireTexts s;
    TH_TEXTS_WAR_CEASEFIRE(TH_TEXT_PICK)
    return s;
}
NotificationPanelTexts buildNotificationPanelTexts([[maybe_unused]] AppLocale locale) {
    NotificationPanelTexts s;
    TH_TEXTS_NOTIFICATION_PANEL(TH_TEXT_PICK)
    return s;
}
MiniMapTexts buildMiniMapTexts([[maybe_unused]] AppLocale locale) {
    MiniMapTexts s;
    TH_TEXTS_MINI_MAP(TH_TEXT_PICK)
    return s;
}
// TH_TEXT_PICK is undefined right after this last builder, so any list expansion below needs its
// own macro, as forEachCatalogueText does with TH_TEXT_VISIT.
MainMapTexts buildMainMapTexts([[maybe_unused]] AppLocale locale) {
    MainMapTexts s;
    TH_TEXTS_MAIN_MAP(TH_TEXT_PICK)
    return s;
}

#undef TH_TEXT_PICK

// Assembles one root for locale. Sections with nested parts are filled in two steps: first the
// parent struct's own fields through a cast to its base type, then each nested member.
Translations build(AppLocale locale) {
    Translations t;
    // The root records its own locale, so a holder of a reference can tell which catalogue it has.
    t.locale = locale;
    t.app = buildAppTexts(locale);
    t.common = buildCommonTexts(locale);
    t.title = buildTitleTexts(locale);
    t.scenario = buildScenarioTexts(locale);
    t.situationIntro = buildSituationIntroTexts(locale);
    t.factionSelect = buildFactionSelectTexts(locale);
    // This assigns through a reference to the EnumsTexts base of t.enums, so only the fields
    // EnumsTexts declares are set from buildEnumsTexts. The nested members are then set one by one
    // on the lines below.
    static_cast<EnumsTexts&>(t.enums) = buildEnumsTexts(locale);
    t.enums.employment = buildEnumsEmploymentTexts(locale);
    t.enums.task = buildEnumsTaskTexts(locale);
    t.enums.mission = buildEnumsMissionTexts(locale);
    t.enums.relation = buildEnumsRelationTexts(locale);
    t.enums.troopType = buildEnumsTroopTypeTexts(locale);
    t.enums.officerSort = buildEnumsOfficerSortTexts(locale);
    t.enums.citySort = buildEnumsCitySortTexts(locale);
    // The notification section uses the same two-step fill, as do city, officer, battle, faction,
    // diplomacy and war further down.
    static_cast<NotificationTexts&>(t.notification) = buildNotificationTexts(locale);
    t.notification.declareWar = buildNotificationDeclareWarTexts(locale);
    t.notification.cityConquered = buildNotificationCityConqueredTexts(locale);
    t.notification.ceasefire = buildNotificationCeasefireTexts(locale);
    t.notification.factionDestroyed = buildNotificationFactionDestroyedTexts(locale);
    t.tutorial = buildTutorialTexts(locale);
    t.settings = buildSettingsTexts(locale);
    static_cast<CityTexts&>(t.city) = buildCityTexts(locale);
    t.city.label = buildCityLabelTexts(locale);
    t.city.type = buildCityTypeTexts(locale);
    t.city.menu = buildCityMenuTexts(locale);
    t.city.relocate = buildCityRelocateTexts(locale);
    t.city.civil = buildCityCivilTexts(locale);
    static_cast<OfficerTexts&>(t.officer) = buildOfficerTexts(locale);
    t.officer.menu = buildOfficerMenuTexts(locale);
    t.officer.msg = buildOfficerMsgTexts(locale);
    t.officer.diplomacy = buildOfficerDiplomacyTexts(locale);
    t.officer.captive = buildOfficerCaptiveTexts(locale);
    t.officer.detail = buildOfficerDetailTexts(locale);
    t.officer.recruit = buildOfficerRecruitTexts(locale);
    static_cast<BattleTexts&>(t.battle) = buildBattleTexts(locale);
    t.battle.expedition = buildBattleExpeditionTexts(locale);
    t.battle.position = buildBattlePositionTexts(locale);
    t.battle.march = buildBattleMarchTexts(locale);
    t.battle.marchSelect = buildBattleMarchSelectTexts(locale);
    static_cast<FactionTexts&>(t.faction) = buildFactionTexts(locale);
    t.faction.menu = buildFactionMenuTexts(locale);
    t.faction.war = buildFactionWarTexts(locale);
    t.faction.peace = buildFactionPeaceTexts(locale);
    t.faction.jointWar = buildFactionJointWarTexts(locale);
    t.faction.diplomat = buildFactionDiplomatTexts(locale);
    t.faction.rating = buildFactionRatingTexts(locale);
    static_cast<DiplomacyTexts&>(t.diplomacy) = buildDiplomacyTexts(locale);
    t.diplomacy.warRequest = buildDiplomacyWarRequestTexts(locale);
    t.diplomacy.peaceRequest = buildDiplomacyPeaceRequestTexts(locale);
    t.diplomacy.jointWar = buildDiplomacyJointWarTexts(locale);
    t.diplomacy.notify = buildDiplomacyNotifyTexts(locale);
    t.gameOver = buildGameOverTexts(locale);
    t.save = buildSaveTexts(locale);
    static_cast<WarTexts&>(t.war) = buildWarTexts(locale);
    t.war.outbreak = buildWarOutbreakTexts(locale);
    t.war.ceasefire = buildWarCeasefireTexts(locale);
    t.notificationPanel = buildNotificationPanelTexts(locale);
    t.miniMap = buildMiniMapTexts(locale);
    t.mainMap = buildMainMapTexts(locale);
    return t;
}

}  // namespace

// All four roots are built together on the first call, as a function-local static whose
// initialisation C++ runs once even when threads race. Later calls only index the array, and the
// returned references stay valid until the program ends.
const Translations& translationsFor(AppLocale locale) {
    static const std::array<Translations, 4> roots{
        build(AppLocale::zhCn),
        build(AppLocale::en),
        build(AppLocale::ja),
        build(AppLocale::zhTw),
    };
    // The index is the enum's underlying value. This returns the right root only while AppLocale
    // has zhCn = 0, en = 1, ja = 2 and zhTw = 3, matching the order of the array above. locale
    // must be one of those four values.
    return roots[static_cast<std::size_t>(locale)];
}

// Calls fn once per catalogue entry, in the order of the blocks below. Each call passes the dotted
// section path, the key as written in the list, and the four texts as listed, without the zh-CN
// fallback that pick applies.
void forEachCatalogueText(
    const std::function<void(std::string_view section, std::string_view key, const CatalogueText& text)>& fn) {
// #key turns the entry's key into a string literal, so the reported key matches the field name
// that the builders assign.
#define TH_TEXT_VISIT(key, zhCn, zhTw, ja, en) fn(section, #key, CatalogueText{zhCn, zhTw, ja, en});
    {
        // Each block declares its own section constant, which the macro reads by name. The path
        // spells the member nesting used in build, for example enums.employment for
        // t.enums.employment.
        const std::string_view section = "app";
        TH_TEXTS_APP(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "common";
        TH_TEXTS_COMMON(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "title";
        TH_TEXTS_TITLE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "scenario";
        TH_TEXTS_SCENARIO(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "situationIntro";
        TH_TEXTS_SITUATION_INTRO(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "factionSelect";
        TH_TEXTS_FACTION_SELECT(TH_TEXT_VISIT)
    }
    {
        // The maybe-unused mark keeps the build quiet if this list has no entries, since section
        // then goes unread.
        [[maybe_unused]] const std::string_view section = "enums";
        TH_TEXTS_ENUMS(TH_TEXT_VISIT)
    }
    {
        // Nested sections are visited right after their parent, in the same order build fills
        // them.
        const std::string_view section = "enums.employment";
        TH_TEXTS_ENUMS_EMPLOYMENT(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "enums.task";
        TH_TEXTS_ENUMS_TASK(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "enums.mission";
        TH_TEXTS_ENUMS_MISSION(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "enums.relation";
        TH_TEXTS_ENUMS_RELATION(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "enums.troopType";
        TH_TEXTS_ENUMS_TROOP_TYPE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "enums.officerSort";
        TH_TEXTS_ENUMS_OFFICER_SORT(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "enums.citySort";
        TH_TEXTS_ENUMS_CITY_SORT(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "notification";
        TH_TEXTS_NOTIFICATION(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "notification.declareWar";
        TH_TEXTS_NOTIFICATION_DECLARE_WAR(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "notification.cityConquered";
        TH_TEXTS_NOTIFICATION_CITY_CONQUERED(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "notification.ceasefire";
        TH_TEXTS_NOTIFICATION_CEASEFIRE(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "notification.factionDestroyed";
        TH_TEXTS_NOTIFICATION_FACTION_DESTROYED(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "tutorial";
        TH_TEXTS_TUTORIAL(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "settings";
        TH_TEXTS_SETTINGS(TH_TEXT_VISIT)
    }
    {
        // City keys declared by the parent list are reported under city, and nested ones under
        // city.label, city.type and so on; a key appears under exactly the section whose list
        // holds it.
        const std::string_view section = "city";
        TH_TEXTS_CITY(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "city.label";
        TH_TEXTS_CITY_LABEL(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "city.type";
        TH_TEXTS_CITY_TYPE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "city.menu";
        TH_TEXTS_CITY_MENU(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "city.relocate";
        TH_TEXTS_CITY_RELOCATE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "city.civil";
        TH_TEXTS_CITY_CIVIL(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer";
        TH_TEXTS_OFFICER(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer.menu";
        TH_TEXTS_OFFICER_MENU(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer.msg";
        TH_TEXTS_OFFICER_MSG(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer.diplomacy";
        TH_TEXTS_OFFICER_DIPLOMACY(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer.captive";
        TH_TEXTS_OFFICER_CAPTIVE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer.detail";
        TH_TEXTS_OFFICER_DETAIL(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "officer.recruit";
        TH_TEXTS_OFFICER_RECRUIT(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "battle";
        TH_TEXTS_BATTLE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "battle.expedition";
        TH_TEXTS_BATTLE_EXPEDITION(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "battle.position";
        TH_TEXTS_BATTLE_POSITION(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "battle.march";
        TH_TEXTS_BATTLE_MARCH(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "battle.marchSelect";
        TH_TEXTS_BATTLE_MARCH_SELECT(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction";
        TH_TEXTS_FACTION(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction.menu";
        TH_TEXTS_FACTION_MENU(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction.war";
        TH_TEXTS_FACTION_WAR(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction.peace";
        TH_TEXTS_FACTION_PEACE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction.jointWar";
        TH_TEXTS_FACTION_JOINT_WAR(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction.diplomat";
        TH_TEXTS_FACTION_DIPLOMAT(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "faction.rating";
        TH_TEXTS_FACTION_RATING(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "diplomacy";
        TH_TEXTS_DIPLOMACY(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "diplomacy.warRequest";
        TH_TEXTS_DIPLOMACY_WAR_REQUEST(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "diplomacy.peaceRequest";
        TH_TEXTS_DIPLOMACY_PEACE_REQUEST(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "diplomacy.jointWar";
        TH_TEXTS_DIPLOMACY_JOINT_WAR(TH_TEXT_VISIT)
    }
    {
        [[maybe_unused]] const std::string_view section = "diplomacy.notify";
        TH_TEXTS_DIPLOMACY_NOTIFY(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "gameOver";
        TH_TEXTS_GAME_OVER(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "save";
        TH_TEXTS_SAVE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "war";
        TH_TEXTS_WAR(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "war.outbreak";
        TH_TEXTS_WAR_OUTBREAK(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "war.ceasefire";
        TH_TEXTS_WAR_CEASEFIRE(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "notificationPanel";
        TH_TEXTS_NOTIFICATION_PANEL(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "miniMap";
        TH_TEXTS_MINI_MAP(TH_TEXT_VISIT)
    }
    {
        const std::string_view section = "mainMap";
        TH_TEXTS_MAIN_MAP(TH_TEXT_VISIT)
    }
#undef TH_TEXT_VISIT
}

// Copies text, replacing each {name} whose name equals a key in values with that key's value. The
// scan runs left to right once. A brace pair with no matching key, or a '{' with no later '}', is
// copied as written. Example: fillText("Take {city} in {n} days", {{"city", "Luoyang"}}) gives
// "Take Luoyang in {n} days".
std::string fillText(std::string_view text,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    // Reserving leaves room for a little growth from substitution; the string still grows past
    // this size as needed.
    out.reserve(text.size() + 32);
    std::size_t i = 0;
    // i counts bytes. With UTF-8 text this does no harm, because the bytes of '{' and '}' never
    // appear inside a multi-byte character, so Chinese and Japanese texts copy through unchanged.
    while (i < text.size()) {
        if (text[i] == '{') {
            // The nearest '}' after the brace ends the name, so braces do not nest. In "{{a}" the
            // first '{' gives the name "{a", which matches nothing, and the scan resumes at the
            // second '{', giving the name "a".
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                // The name is everything strictly between the braces, with no trimming, so "{ city
                // }" does not match the key "city".
                const std::string_view name = text.substr(i + 1, close - i - 1);
                bool replaced = false;
                // The first pair with an equal key wins, so a duplicate key later in values is
                // never used. An empty key matches "{}".
                for (const auto& [key, value] : values) {
                    if (key == name) {
                        out += value;
                        replaced = true;
                        break;
                    }
                }
                // After a substitution the scan jumps past the closing brace, so the inserted
                // value is never scanned again. A value holding "{n}" stays literal.
                if (replaced) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Reached for any ordinary character and for a '{' that was not replaced. Copying just
        // that one brace and moving on lets a later '{' inside the unmatched span still start a
        // placeholder.
        out += text[i++];
    }
    // An empty text gives an empty string, and with no values every placeholder stays as written.
    return out;
}

}  // namespace th
