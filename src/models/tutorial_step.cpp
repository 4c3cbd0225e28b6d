/*
 * Holds the tutorial's fixed step table and builds each step's display config from it. Each row
 * carries the step's overlay settings and its text in four languages. configOf picks the text for
 * the locale current at call time and adds a padding of 8 on every side. getConfig and getNextStep
 * both rely on the steps being numbered 0 to 17 in table order, which a compile-time check guards.
 */
#include "models/tutorial_step.hpp"

#include "i18n/locale_settings.hpp"
#include "i18n/locale_text.hpp"

#include <array>

namespace th {

namespace {

// One table row: the step it configures, its overlay settings, and its text in simplified Chinese,
// traditional Chinese, Japanese and English, in the order pickForLocale takes them.
struct StepRow {
    TutorialStep step;
    ArrowDirection arrow;
    HighlightShape highlight;
    CompletionType completion;
    BubblePosition bubble;
    std::string_view zhCn, zhTw, ja, en;
};

using A = ArrowDirection;
using H = HighlightShape;
using C = CompletionType;
using B = BubblePosition;
using S = TutorialStep;

// One row per step from welcome to completed, 18 in all, in enum order. Only dateDisplay has an
// arrow, and only dateDisplay and miniMap have a highlight. Every step from tapFactionList on
// waits for the player's action, except tapGarrisonOfficer and completed, which advance from the
// bubble.
constexpr std::array<StepRow, 18> kSteps{{
    {S::welcome, A::none, H::none, C::tapNext, B::bottom,
     "主公，今日便由我来指引您初掌天下大事。",
     "主公，今日便由我來指引您初掌天下大事。",
     "殿、本日より天下統一への道をご案内いたします。",
     "My lord, allow me to guide you through the affairs of state."},
    {S::dateDisplay, A::top, H::roundedRect, C::tapNext, B::bottom,
     "此处显示当前日期，时光流转，天下大势瞬息万变。",
     "此處顯示當前日期，時光流轉，天下大勢瞬息萬變。",
     "ここに現在の日付が表示されます。時は流れ、天下の情勢は刻々と変化します。",
     "Here shows the current date. Time flows, and the world situation changes rapidly."},
    {S::miniMap, A::none, H::roundedRect, C::tapNext, B::right,
     "小地图可纵览全局，战报尽在掌握之中。",
     "小地圖可縱覽全域性，戰報盡在掌握之中。",
     "ミニマップで全体を俯瞰できます。",
     "The minimap provides an overview of the entire realm."},
    {S::factionDetail, A::none, H::none, C::tapNext, B::bottom,
     "此处显示我方国库与预备兵力，治国之要，莫先于理财。",
     "此處顯示我方國庫與預備兵力，治國之要，莫先於理財。",
     "ここに国庫と予備兵力が表示されます。治国の要は財政にあり。",
     "Here shows your treasury and reserve troops. Good governance starts with wise finances."},
    {S::tapFactionList, A::none, H::none, C::waitForAction, B::right,
     "请点击右上角「势力」按钮，查看各方势力分布。",
     "請點選右上角「勢力」按鈕，檢視各方勢力分佈。",
     "右上の「勢力」ボタンをタップして各勢力の分布をご確認ください。",
     "Please tap the 'Factions' button in the upper right to view the power distribution."},
    {S::tapFactionItem, A::none, H::none, C::waitForAction, B::right,
     "势力面板列出天下群雄，可查看每个势力的详细情报。",
     "勢力面板列出天下群雄，可檢視每個勢力的詳細情報。",
     "勢力パネルには天下の群雄が一覧されています。各勢力の詳細情報が確認できます。",
     "The factions panel lists all powers. You can view detailed intelligence for each."},
    {S::tapCityList, A::none, H::none, C::waitForAction, B::right,
     "请点击「城池」按钮，查看各城池状况。",
     "請點選「據點」按鈕，檢視各據點狀況。",
     "「拠点」ボタンをタップして各城の状況をご確認ください。",
     "Please tap the 'Cities' button to view city status."},
    {S::tapCityItem, A::none, H::none, C::waitForAction, B::right,
     "城池面板显示生产力、上升值、防灾度等关键信息。",
     "據點面板顯示生產力、上升值、防災度等關鍵資訊。",
     "拠点パネルには生産力、成長値、防災度などの重要情報が表示されます。",
     "The cities panel shows productivity, growth, disaster prevention and other key info."},
    {S::tapOfficerList, A::none, H::none, C::waitForAction, B::right,
     "请点击「武将」按钮，查看旗下武将阵容。",
     "請點選「武將」按鈕，檢視旗下武將陣容。",
     "「武将」ボタンをタップして配下の武将をご確認ください。",
     "Please tap the 'Officers' button to view your officer roster."},
    {S::tapOfficerItem, A::none, H::none, C::waitForAction, B::right,
     "武将面板展示麾下所有武将的四维属性与状态。",
     "武將面板展示麾下所有武將的四維屬性與狀態。",
     "武将パネルには全武将の四維能力値と状態が表示されます。",
     "The officers panel shows all your officers' stats and status."},
    {S::tapOfficerExpedition, A::none, H::none, C::waitForAction, B::right,
     "请在面板中点击一名城池或武将，查看详细信息。",
     "請在面板中點選一名據點或武將，檢視詳細資訊。",
     "パネル内の拠点または武将をタップして詳細をご確認ください。",
     "Please tap on a city or officer in the panel to view details."},
    {S::confirmExpedition, A::none, H::none, C::waitForAction, B::top,
     "点击城池可查看详情、派遣武将；点击武将可执行出征等指令。",
     "點選據點可檢視詳情、派遣武將；點選武將可執行出征等指令。",
     "拠点をタップで詳細・派遣、武将をタップで出征等の指示が可能です。",
     "Tap a city for details and assignments; tap an officer for expedition commands."},
    {S::tapOwnCity, A::none, H::none, C::waitForAction, B::top,
     "请在地图上点击一座有驻兵的城池，开始练习出征。",
     "請在地圖上點選一座有駐兵的據點，開始練習出征。",
     "マップ上の駐兵がいる拠点をタップして出征を練習しましょう。",
     "Please tap a garrisoned city on the map to practice launching an expedition."},
    {S::tapGarrisonOfficer, A::none, H::none, C::tapNext, B::top,
     "选择一名武将与部队配置后即可出征，根据路径自动行军。",
     "選擇一名武將與部隊配置後即可出征，根據路徑自動行軍。",
     "武将と部隊を選択して出征。経路に沿って自動行軍します。",
     "Select an officer and configure troops to launch an expedition. They will march automatically."},
    // The game never saves by itself, so this step sends the player to the settings to save.
    {S::tapOfficerForCivil, A::none, H::none, C::waitForAction, B::top,
     "游戏不会自动保存，请记得在设置中手动保存，也可在设置中读取存档。",
     "遊戲不會自動儲存，請記得在設定中手動儲存，也可在設定中讀取存檔。",
     "ゲームは自動保存されません。設定から手動でセーブしてください。ロードも設定から行えます。",
     "The game does not save by itself. Save your progress in Settings, where you can also load a save."},
    {S::tapCivilAffairs, A::none, H::none, C::waitForAction, B::right,
     "初学至此，主公已可纵横天下。祝旗开得胜，一统河山！",
     "初學至此，主公已可縱橫天下。祝旗開得勝，一統河山！",
     "基本はここまでです。殿の天下統一をお祈りいたします！",
     "You are now ready to conquer the realm. May fortune favor your campaigns!"},
    {S::confirmCivil, A::none, H::none, C::waitForAction, B::right,
     "选择目标城池并确认，武将便会前往治理民生。",
     "選擇目標據點並確認，武將便會前往治理民生。",
     "目標拠点を選択して確認。武将が赴任して民政を治めます。",
     "Select a target city and confirm. The officer will go to manage civil affairs."},
    {S::completed, A::none, H::none, C::tapNext, B::bottom,
     "恭喜主公！内政与出征皆已掌握。点击有出征武将驻扎的城池，可通过「行军指示」攻伐敌城，天下一统指日可待！",
     "恭喜主公！內政與出征皆已掌握。點選有出征武將駐紮的據點，可透過「行軍指示」攻伐敵城，天下一統指日可待！",
     "おめでとうございます！内政と出征の基本をマスターしました。出征武将のいる拠点をタップして行軍指示を出しましょう！",
     "Congratulations! You've mastered civil affairs and expeditions. Tap a city with garrisoned officers to issue "
     "march orders and conquer enemy cities!"},
}};

// Row i must hold step i, so a step's number is its row index. A reordered or missing row fails
// the build instead of showing another step's text.
constexpr bool rowsInStepOrder() {
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (kSteps[i].step != static_cast<TutorialStep>(i)) return false;
    }
    return true;
}
static_assert(rowsInStepOrder(), "getConfig indexes the table by step");

// Resolves the locale on every call, so texts follow a language switch without rebuilding
// anything.
std::string_view textFor(const StepRow& row) {
    return pickForLocale<std::string_view>(LocaleSettings::currentLocale(), row.zhCn, row.zhTw, row.ja, row.en);
}

// Padding is the same 8 on every side for every step, since the table has no column for it.
TutorialStepConfig configOf(const StepRow& row) {
    return TutorialStepConfig{
        .text = std::string(textFor(row)),
        .arrowDirection = row.arrow,
        .highlightShape = row.highlight,
        .completionType = row.completion,
        .highlightPadding = {8, 8, 8, 8},
        .bubblePosition = row.bubble,
    };
}

}  // namespace

std::map<TutorialStep, TutorialStepConfig> TutorialStepConfigs::configs() {
    std::map<TutorialStep, TutorialStepConfig> out;
    // The table's steps are distinct, so the map holds 18 entries ordered by enum value, which is
    // also tutorial order.
    for (const auto& row : kSteps) out.emplace(row.step, configOf(row));
    return out;
}

TutorialStepConfig TutorialStepConfigs::getConfig(std::optional<TutorialStep> step) {
    // No step means welcome. The cast to an index is valid because rowsInStepOrder proves that row
    // n is step n; for example, tapCityList is 6 and reads kSteps[6].
    return configOf(kSteps[static_cast<std::size_t>(step.value_or(TutorialStep::welcome))]);
}

std::optional<TutorialStep> TutorialStepConfigs::getNextStep(std::optional<TutorialStep> step) {
    // completed ends the tutorial. Any other step advances by one, for example tapOwnCity (12) to
    // tapGarrisonOfficer (13), which relies on the enum having no gaps.
    if (!step || *step == TutorialStep::completed) return std::nullopt;
    return static_cast<TutorialStep>(static_cast<int>(*step) + 1);
}

}  // namespace th
