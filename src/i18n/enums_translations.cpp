/*
 * Builds the labels for the enumerations shown to the player (officer employment, officer task,
 * march mission and faction relation) in each of the four locales. Each locale builder starts from
 * the zh-CN table and overwrites fields, so buildEnumsTranslations, the only function visible
 * outside this file, returns a complete value by copy. All labels are string literals, so the
 * returned views stay valid for the whole run.
 */
#include "i18n/enums_translations.hpp"

namespace th {

namespace {

// The base table sets every field of every group, which lets the other builders copy it and change
// only some fields.
EnumsTranslations zhCn() {
    return {
        .employment = {.employed = "在职", .free = "在野", .captured = "被俘", .pending = "待登场", .dead = "死亡"},
        .task = {.standby = "待命中", .onExpedition = "出征中", .civilAffairs = "执行内政", .diplomacy = "执行外交"},
        .mission = {.none = "无",
                    .attack = "进攻",
                    .transfer = "调动",
                    .resupply = "补给",
                    .retreat = "撤退",
                    .retire = "卸甲归田",
                    .intercept = "拦截"},
        .relation = {.atWar = "开战",
                     .hostile = "最恶",
                     .unfriendly = "险恶",
                     .neutral = "普通",
                     .friendly = "良好",
                     .allied = "亲密"},
    };
}

// The other locales start from zh-CN and set only the texts they have, so a text a locale
// leaves out shows in zh-CN.

EnumsTranslations zhTw() {
    // This builder assigns single fields, so any field not named below, such as employment.free or
    // task.standby, keeps its zh-CN label.
    EnumsTranslations t = zhCn();
    t.employment.employed = "在職";
    t.employment.pending = "待登場";
    t.task.civilAffairs = "執行內政";
    t.task.diplomacy = "執行外交";
    t.mission.none = "無";
    t.mission.attack = "進攻";
    t.mission.transfer = "調動";
    t.mission.resupply = "補給";
    t.mission.retire = "卸甲歸田";
    t.mission.intercept = "攔截";
    t.relation.atWar = "開戰";
    t.relation.hostile = "最惡";
    t.relation.unfriendly = "險惡";
    t.relation.allied = "親密";
    return t;
}

EnumsTranslations ja() {
    EnumsTranslations t = zhCn();
    // Whole groups are replaced here with designated initializers. A field left out of one of
    // these lists would become an empty view, not keep its zh-CN label, so each list names every
    // field of its group.
    t.employment = {.employed = "仕官中", .free = "在野", .captured = "捕虜", .pending = "未登場", .dead = "死亡"};
    t.task = {.standby = "待機中", .onExpedition = "出征中", .civilAffairs = "内政中", .diplomacy = "外交中"};
    t.mission = {.none = "なし",
                 .attack = "攻撃",
                 .transfer = "移動",
                 .resupply = "補給",
                 .retreat = "撤退",
                 .retire = "帰農",
                 .intercept = "迎撃"};
    t.relation = {.atWar = "交戦",
                  .hostile = "最悪",
                  .unfriendly = "険悪",
                  .neutral = "普通",
                  .friendly = "良好",
                  .allied = "親密"};
    return t;
}

EnumsTranslations en() {
    EnumsTranslations t = zhCn();
    // The same rule as in ja() applies: each group initializer must list all fields, since an
    // omitted field would come out empty.
    t.employment = {.employed = "Employed",
                    .free = "Unaffiliated",
                    .captured = "Captured",
                    .pending = "Pending",
                    .dead = "Dead"};
    t.task = {.standby = "Standby",
              .onExpedition = "On Expedition",
              .civilAffairs = "Civil Affairs",
              .diplomacy = "Diplomacy"};
    t.mission = {.none = "None",
                 .attack = "Attack",
                 .transfer = "Transfer",
                 .resupply = "Resupply",
                 .retreat = "Retreat",
                 .retire = "Retire",
                 .intercept = "Intercept"};
    // The relation labels are display words: "hostile" shows as Worst, "unfriendly" as Hostile.
    t.relation = {.atWar = "At War",
                  .hostile = "Worst",
                  .unfriendly = "Hostile",
                  .neutral = "Neutral",
                  .friendly = "Good",
                  .allied = "Allied"};
    return t;
}

}  // namespace

// Dispatches on the locale. zhCn, and any value outside the four enumerators, breaks out of the
// switch to the base table at the end.
EnumsTranslations buildEnumsTranslations(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhTw: return zhTw();
        case AppLocale::ja: return ja();
        case AppLocale::en: return en();
        case AppLocale::zhCn: break;
    }
    return zhCn();
}

}  // namespace th
