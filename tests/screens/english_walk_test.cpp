// A walk through every screen, side panel and dialog in English with the program's own dialogs: no text
// on screen may come from another locale's table. Names from the pack are the only Chinese allowed, and
// only as English shows them (the traditional form).
#include "core/game_setup.hpp"
#include "screens/main_map_fixture.hpp"

#include <QAbstractScrollArea>
#include <QPushButton>

#include "app/support/visible_text.hpp"
#include "events/game_events.hpp"
#include "game/components/city_component.hpp"
#include "game/worlds/city_map_world.hpp"
#include "i18n/translations.hpp"
#include "i18n/locale_settings.hpp"
#include "pack/asset_bundle.hpp"
#include "screens/chapter_select_screen.hpp"
#include "screens/faction_select_screen.hpp"
#include "screens/first_screen.hpp"
#include "screens/scenario_intro_screen.hpp"
#include "screens/title_screen.hpp"
#include "screens/main_map/officer_panel.hpp"
#include "screens/main_map/side_panel.hpp"
#include "services/game_notification_service.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"

namespace th {
namespace {

// The pack's data folder. Every ForeignTextCheck in this file is built from it, and that is where
// the allowed pack names come from.
const std::filesystem::path kPackData = std::filesystem::path(TH_SOURCE_DIR) / "assets/packs/veltrim/pack_v1/data";

// Each pair gives a text and whether the check must flag it. A pack name passes in its traditional
// form but is flagged in its simplified form, as are the plain Chinese words shown.
TEST(ForeignTextCheckTest, NamesPassOnlyInTheirEnglishForm) {
    const test::ForeignTextCheck check{kPackData};
    const std::pair<const char*, bool> cases[] = {
        {"Declare war on 張楊?", false},      {"Declare war on 张杨?", true},  // traditional passes, simplified not
        {"Capital: 建業", false},             {"Capital: 建业", true},
        {"196年9月1日", false},               {"許昌 → 洛陽", false},
        {"…by 劉表! (1 escaped)", false},     {"（1人逃脱）", true},
        {"Settings", false},                  {"设置", true},
    };
    // Only one text goes in, so the result holds one entry when that text is flagged and none
    // otherwise.
    for (const auto& [text, foreign] : cases)
        EXPECT_EQ(check.foreign({QString::fromUtf8(text)}).size(), foreign ? 1u : 0u) << text;
}

class EnglishWalkTest : public test::MainMapFixture {
protected:
    void SetUp() override {
        test::MainMapFixture::SetUp();
        // If the base fixture skipped or failed fatally, there is no map page for the steps below.
        if (IsSkipped() || HasFatalFailure()) return;
        // The program's own dialogs are installed, so every dialog opened in these tests draws its
        // texts from the same tables the app uses.
        GameDialogs::install(std::make_shared<AppGameDialogs>());
        LocaleSettings::setLocale(AppLocale::en);
        open();
        ASSERT_TRUE(page);
        // Pausing the game clock keeps the state still between steps, so the officers and factions
        // a test picks do not change under it.
        clock().addPauseReason("walk");
    }

    /// Everything on screen now must read as English, and every scroll area in view draws its bars in
    /// the game's style (a bare one shows the platform's white bars).
    void expectEnglish(const std::string& where) {
        // Lets pending updates run first, so the collected text is what is drawn now.
        settle();
        const auto bad = check.foreign(test::VisibleText::collect());
        std::string list;
        for (const auto& s : bad) list += "\n  \"" + s + "\"";
        EXPECT_TRUE(bad.empty()) << where << " shows text of another locale:" << list;
        // A visible scroll area counts as styled when it or any ancestor has a style sheet
        // mentioning QScrollBar. Hidden areas are skipped.
        for (auto* area : h.window->findChildren<QAbstractScrollArea*>()) {
            if (!area->isVisible()) continue;
            bool styled = false;
            for (QWidget* w = area; w && !styled; w = w->parentWidget())
                styled = w->styleSheet().contains(QStringLiteral("QScrollBar"));
            EXPECT_TRUE(styled) << where << ": scroll area " << area->objectName().toStdString()
                                << " has unstyled bars";
        }
    }
    QWidget* top() const { return nav()->topContent(); }
    // Empty when nothing is on top or the map page itself is, so a non-empty name means a dialog
    // or screen lies over the map.
    std::string topName() const { return top() && top() != page.data() ? top()->objectName().toStdString() : ""; }
    void tap(const QString& name) {
        QWidget* w = top() ? top()->findChild<QWidget*>(name) : nullptr;
        // The lookup searches only the top route. An ASSERT here ends only this helper, not the
        // calling test.
        ASSERT_NE(w, nullptr) << name.toStdString() << " in " << topName();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        wait(400);
    }
    /// Closes every dialog over the map.
    void closeDialogs() {
        // Depth above 2 means routes stacked over the map. They are removed from the top down, at
        // most ten times, so a route that will not close cannot loop forever.
        for (int i = 0; i < 10 && nav()->depth() > 2; ++i) {
            nav()->removeRouteOf(nav()->topContent());
            wait(400);
        }
    }
    QWidget* firstVisible(const QString& prefix) const {
        // Returns the first visible child of the top route whose name starts with prefix, in
        // findChildren order, or null when none matches.
        for (QWidget* w : top()->findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix) && w->isVisible()) return w;
        return nullptr;
    }
    int otherFaction(int skip = -1) const {
        // Returns the first faction in map order that is neither the player's nor skip, or -1 when
        // there is none. Calling it twice with the first result yields two distinct rivals.
        for (const auto& [id, f] : state->factions)
            if (id != playerId() && id != skip) return id;
        return -1;
    }
    std::optional<int> standbyOfficer() const {
        // Picks an officer of the player who is employed, on standby and placed in a city.
        for (const auto& [id, s] : state->officerStates)
            if (s.factionId == playerId() && s.employmentStatus == OfficerEmploymentStatus::employed &&
                s.taskStatus == OfficerTaskStatus::standby && s.cityIdx)
                return id;
        return std::nullopt;
    }
    void openOfficerMenu(int officerId) {
        const Officer& o = state->officers.at(officerId);
        // Opens the menu straight through the installed dialogs with the page's own callbacks,
        // instead of finding the officer on the map.
        GameDialogs::instance()->showOfficerMenu(page, page->officerMenuCallbacks(), *state->selectedFaction(), state,
                                                 o, state->officerStates.at(officerId),
                                                 serviceRegistry().find<GameTimeService>());
        wait(400);
    }

    test::ForeignTextCheck check{kPackData};
};

TEST_F(EnglishWalkTest, MapPanelsAndOverlays) {
    expectEnglish("the map screen");
    for (auto panel : {MainMapPage::SidePanel::cities, MainMapPage::SidePanel::officers,
                       MainMapPage::SidePanel::factions}) {
        // Each toggle opens one panel over the map. The panel is checked before the next toggle.
        page->toggleSidePanel(panel);
        wait(400);
        expectEnglish("side panel " + std::to_string(static_cast<int>(panel)));
    }
    page->closeSidePanel();
    wait(400);

    // Notifications of the other factions' wars, peace, conquests and destructions.
    const int a = otherFaction(), b = otherFaction(a);
    const Faction fa = state->factions.at(a), fb = state->factions.at(b);
    // Events stand for war and peace between two other factions and the destruction of b. A
    // capture is added for the first city b holds; if b holds none, no capture is fired.
    bus().fire(WarDeclaredEvent(a, fa.name, b, fb.name));
    bus().fire(PeaceDeclaredEvent(a, fa.name, b, fb.name));
    bus().fire(FactionDestroyedEvent(b, fb.name, a, fa.name, 1, 1));
    for (const auto& [idx, cs] : state->cityStates) {
        if (cs.factionId == b) {
            bus().fire(CityCapturedEvent(idx, state->cities.at(idx).nameSimp, b, a, fa.name));
            break;
        }
    }
    wait(400);
    // The bell is opened only if the page has one; either way the screen is checked after the
    // events.
    if (auto* bell = page->findChild<QWidget*>("notificationBell")) {
        QTest::mouseClick(bell, Qt::LeftButton, {}, bell->rect().center());
        wait(400);
    }
    expectEnglish("the notifications");
}

TEST_F(EnglishWalkTest, CityDialogs) {
    // Looks up the player's capital by its simplified name. If no city matches, the first city is
    // used.
    const City capital = [&] {
        const std::string cap = state->selectedFaction()->capital;
        for (const auto& [idx, c] : state->cities)
            if (c.nameSimp == cap) return c;
        return state->cities.begin()->second;
    }();
    const CityState capState = *state->getCityState(capital.idx);
    page->showCityDetail(capital);
    wait(400);
    ASSERT_EQ(topName(), "cityDetail");
    expectEnglish("city detail");
    closeDialogs();

    page->showCityActionMenu(capital, capState);
    wait(400);
    expectEnglish("city action menu");
    closeDialogs();

    page->showCityCivilAppointmentDialog(capital, capState);
    wait(400);
    expectEnglish("civil appointment");
    closeDialogs();

    // A city of another faction.
    for (const auto& [idx, cs] : state->cityStates) {
        // Unowned cities and the player's own are skipped. Only the first city of another faction
        // is opened.
        if (!cs.factionId || *cs.factionId == playerId()) continue;
        page->showCityDetail(state->cities.at(idx));
        wait(400);
        expectEnglish("city detail of another faction");
        closeDialogs();
        break;
    }
}

TEST_F(EnglishWalkTest, OfficerMenuAndItsOrders) {
    const auto id = standbyOfficer();
    ASSERT_TRUE(id);
    openOfficerMenu(*id);
    ASSERT_EQ(topName(), "officerMenu");
    expectEnglish("officer menu");
    for (const char* entry : {"officerMenuExpedition", "officerMenuCivil", "officerMenuDiplomacy"}) {
        // The menu is closed and reopened before each entry, so every tap starts from the menu
        // itself.
        closeDialogs();
        openOfficerMenu(*id);
        tap(QString::fromLatin1(entry));
        expectEnglish(std::string("officer menu, ") + entry);
        // The first choice offered, where the entry is a chooser.
        if (QWidget* choice = firstVisible(QStringLiteral("diplomatCandidate_"))) {
            QTest::mouseClick(choice, Qt::LeftButton, {}, choice->rect().center());
            wait(400);
            expectEnglish("diplomat posting confirmation");
        }
    }
    closeDialogs();

    // An officer on expedition: his menu, details, the retreat home and a march order's confirmation.
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    for (const char* entry : {"officerMenuDetails", "officerMenuRetire"}) {
        openOfficerMenu(march->officer.id);
        expectEnglish("officer menu on expedition");
        tap(QString::fromLatin1(entry));
        expectEnglish(std::string("officer menu, ") + entry);
        closeDialogs();
    }
    page->onOfficerMarchOrder(march->officer, march->state);
    wait(400);
    expectEnglish("march-target selection");
    // With the march order pending, opening the target city's detail is expected to put the march
    // confirmation on top, as the name check requires.
    page->showCityDetail(state->cities.at(march->target));
    wait(600);
    EXPECT_EQ(topName(), "marchConfirm");
    expectEnglish("march confirmation");
    closeDialogs();
}

TEST_F(EnglishWalkTest, FactionMenuAndDiplomacy) {
    const int other = otherFaction();
    auto menu = page->onFactionTapped(state->factions.at(other));
    wait(400);
    ASSERT_EQ(topName(), "factionMenu");
    expectEnglish("faction menu");
    for (const char* entry : {"factionMenuWar", "factionMenuJointWar", "factionMenuSend"}) {
        closeDialogs();
        auto again = page->onFactionTapped(state->factions.at(other));
        wait(400);
        QWidget* row = top()->findChild<QWidget*>(QString::fromLatin1(entry));
        // Entries missing or disabled for this pair of factions are skipped, so only the entries
        // that can be opened are checked.
        if (!row || !row->isEnabled()) continue;
        tap(QString::fromLatin1(entry));
        expectEnglish(std::string("faction menu, ") + entry);
    }
    closeDialogs();
}

TEST_F(EnglishWalkTest, RequestsNoticesAndSystemDialogs) {
    const Faction me = *state->selectedFaction();
    const int a = otherFaction(), b = otherFaction(a);
    const Faction fa = state->factions.at(a), fb = state->factions.at(b);
    // Each step opens one thing. It must put a named route on top and read as English, and it is
    // closed before the next step. The request callbacks ignore the answer.
    std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"war notice", [&] { bus().fire(WarNotificationEvent("declaration", fa.name, me.name)); }},
        {"ceasefire notice", [&] { bus().fire(WarNotificationEvent("peace", me.name, fa.name)); }},
        {"war request", [&] { bus().fire(WarRequestEvent(a, fa.name, [](bool) {})); }},
        {"peace request", [&] { bus().fire(PeaceRequestEvent(a, fa.name, me.name, [](bool) {}, me.id)); }},
        {"joint-war request", [&] { bus().fire(JointWarRequestEvent(fa.name, me.name, fb.name, [](bool) {})); }},
        {"settings", [&] { page->showSettingsDialog(); }},
        {"exit confirmation", [&] { auto e = page->confirmExit(); }},
        {"window close", [&] { h.windowControl->close(); }},
    };
    for (auto& [name, open] : steps) {
        open();
        wait(600);
        EXPECT_NE(topName(), "") << name << " opened nothing";
        expectEnglish(name);
        closeDialogs();
    }
    // A recruited officer's notice.
    const int officerId = state->officers.begin()->first;
    const Officer o = state->officers.at(officerId);
    // A default-constructed date is enough here, since only the notice's text is checked.
    bus().fire(OfficerRecruitedEvent(officerId, o.name, me.id, me.name, GameDate{}, o, false));
    wait(600);
    expectEnglish("recruitment notice");
    closeDialogs();
}

TEST_F(EnglishWalkTest, ASwitchToEnglishOnTheMapRedrawsPanelMarkersAndAnOpenRequest) {
    // Sets up in simplified Chinese with the officers panel and a joint-war request open, so the
    // later switch must redraw text that is already on screen.
    LocaleSettings::setLocale(AppLocale::zhCn);
    wait(400);
    page->toggleSidePanel(MainMapPage::SidePanel::officers);
    wait(400);
    const Faction me = *state->selectedFaction();
    const int a = otherFaction(), b = otherFaction(a);
    bus().fire(JointWarRequestEvent(state->factions.at(a).name, me.name, state->factions.at(b).name, [](bool) {}));
    wait(600);
    ASSERT_EQ(topName(), "jointWarRequest");

    LocaleSettings::setLocale(AppLocale::en);
    wait(400);
    expectEnglish("after the switch, the officer list under the joint-war request");
    // The request's message must be refilled from the English table with the factions' display
    // names, not kept from the Chinese fill.
    EXPECT_EQ(top()->findChild<QLabel*>("jointWarRequestMessage")->text().toStdString(),
              fillText(t().diplomacy.jointWar.asksYourAid, {{"requesting", state->factions.at(a).displayName()},
                                                           {"enemy", state->factions.at(b).displayName()}}));
    std::vector<QString> labels;
    // Marker labels are read from the map world's city components and checked on their own, apart
    // from the collected screen text.
    for (const auto& city : page->mapGame()->cityMapWorld()->cityComponents()) labels.push_back(city->labelText());
    const auto stale = check.foreign(labels);
    EXPECT_TRUE(stale.empty()) << "city markers still in simplified Chinese, e.g. " << (stale.empty() ? "" : stale[0]);
    closeDialogs();
}

/// The entry screens from a fresh start: title, chapters, factions of every chapter, introduction.
class EnglishEntryWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id so separate test processes do not share it. It is
        // wiped first in case an earlier run with the same id left files behind.
        tmp = std::filesystem::temp_directory_path() / ("th_english_entry_" + std::to_string(::getpid()));
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp / "docs");
        DocumentsFolder::install(std::make_shared<FixedDocumentsFolder>(tmp / "docs"));
        PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(tmp / "prefs.json"));
        // Data dir and asset bundle point at the source tree, so the real pack is read. Caches are
        // cleared so nothing loaded by an earlier test is reused.
        AppPlatform::setDataDir(TH_SOURCE_DIR);
        AppPlatform::setProductVersion("1.0.0+69");
        DataService::clearCachesForTests();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(std::string(TH_SOURCE_DIR)));
        GameDialogs::install(std::make_shared<AppGameDialogs>());
        serviceRegistry().clear();
        setGameAudioManagerFactory({});
        LocaleSettings::setLocale(AppLocale::en);
        // The root view starts at the first screen. The wait lets it come up before the test looks
        // for the title.
        root = new RootView(h.windowControl.get(), [] { return makeFirstScreen(); }, h.window.get());
        root->resize(h.window->size());
        h.window->show();
        wait(1000);
    }
    void TearDown() override {
        // The view is deleted before game services are disposed. Then every global install is
        // reset, so the next test starts empty, and the temporary folder goes last.
        delete root;
        h.settle();
        auto dispose = disposeGameServices();
        wait(0);
        GameDialogs::install(nullptr);
        DataService::setAssetBundle(nullptr);
        DataService::clearCachesForTests();
        serviceRegistry().clear();
        PreferencesStore::install(nullptr);
        std::filesystem::remove_all(tmp);
    }
    void wait(int ms) {
        // After the time step, five zero steps let work queued by that step run too.
        h.advance(ms);
        for (int i = 0; i < 5; ++i) h.advance(0);
    }
    void click(QWidget* w, const char* what) {
        ASSERT_NE(w, nullptr) << what;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        wait(1000);
    }
    void expectEnglish(const std::string& where) {
        const auto bad = check.foreign(test::VisibleText::collect());
        std::string list;
        for (const auto& s : bad) list += "\n  \"" + s + "\"";
        EXPECT_TRUE(bad.empty()) << where << " shows text of another locale:" << list;
    }
    Navigator* nav() const { return root->navigator(); }

    test::WindowHarness h;
    std::filesystem::path tmp;
    RootView* root = nullptr;
    test::ForeignTextCheck check{kPackData};
};

TEST_F(EnglishEntryWalkTest, TitleChaptersFactionsAndIntroduction) {
    auto* title = dynamic_cast<TitleScreen*>(nav()->topContent());
    ASSERT_NE(title, nullptr);
    expectEnglish("title");
    click(title->findChild<QWidget*>("languageButton"), "language button");
    expectEnglish("title's language menu");
    // If the language menu opened, a click at its corner closes it before the walk continues.
    if (auto* menu = title->findChild<QWidget*>("languageMenu")) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(2, 2));
        wait(300);
    }
    click(title->findChild<QWidget*>("newCampaignButton"), "new campaign");
    auto* chapters = dynamic_cast<ScenarioSelectionPage*>(nav()->topContent());
    ASSERT_NE(chapters, nullptr);
    expectEnglish("chapters");
    // Cards chapterCard0 to chapterCard3 are opened in turn. Escape returns to the chapter list
    // after each of the first three; the fourth stays open so a faction can be picked from it.
    for (int chapter = 0; chapter < 4; ++chapter) {
        const QString card = QStringLiteral("chapterCard%1").arg(chapter);
        click(chapters->findChild<QWidget*>(card), "chapter card");
        ASSERT_NE(dynamic_cast<FactionSelectionPage*>(nav()->topContent()), nullptr);
        expectEnglish("factions of chapter " + std::to_string(chapter + 1));
        if (chapter < 3) {
            QTest::keyClick(nav(), Qt::Key_Escape);
            wait(600);
        }
    }
    auto* factions = nav()->topContent();
    click(factions->findChild<QWidget*>("factionCard0"), "faction card");
    ASSERT_NE(dynamic_cast<SituationIntroPage*>(nav()->topContent()), nullptr);
    // The long wait lets the introduction's story text start showing, so it is part of the check.
    wait(3000);  // the story has begun to appear
    expectEnglish("introduction");
}

}  // namespace
}  // namespace th
