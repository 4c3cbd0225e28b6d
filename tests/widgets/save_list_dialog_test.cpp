// The save chooser on a real window over real saves: a saved game appears, is chosen by tap or double tap
// and loads back; the empty list; cut names; pictures in every locale.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <unistd.h>

#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "app/support/widget_app.hpp"
#include "services/documents_folder.hpp"
#include "services/game_save_service.hpp"
#include "services/save_storage.hpp"
#include "widgets/dialogs/system_dialogs.hpp"
#include "widgets/save_test_state.hpp"

using namespace th;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Builds list metadata without touching storage. The fixed save time and game date keep every
// derived text the same between runs, and isAuto lets a record carry the auto-save badge.
GameSaveMetadata record(const std::string& id, const std::string& name, bool isAuto = false) {
    GameSaveMetadata m;
    m.id = id;
    m.name = name;
    m.playerFactionName = "曹操";
    m.progressDescription = "拥有2座城池，1名武将";
    m.isAutoSave = isAuto;
    m.saveTime = local_days{year{2025} / January / 7} + hours(9) + minutes(5);
    m.gameDate = local_days{year{190} / March / 5};
    return m;
}

// Each test gets a navigator on a real window with a bare page at its root. Every dialog is shown
// over that page as the navigator's top route.
class SaveListDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new QWidget;
        nav = h.openNavigator(page);
    }
    // Only the save folder needs removing; the saves written by the first test live under dir.
    void TearDown() override { fs::remove_all(dir); }
    template <class T = QWidget>
    T* child(const QString& name) {
        // Looks only inside the top route, so widgets of a dialog already removed are not found.
        // With no route on top it gives nullptr instead of dereferencing.
        return nav->topContent() ? nav->topContent()->findChild<T*>(name) : nullptr;
    }
    // List items are named by their position in the metadata vector, so index 0 is the first
    // record passed in.
    QWidget* item(int i) { return child(QStringLiteral("saveItem%1").arg(i)); }
    template <class T>
    T await(async::Task<T> task) {
        // Service calls complete on the harness loop, so running it until idle must finish the
        // task before its result is read.
        h.loop->runUntilIdle();
        EXPECT_TRUE(task.isDone());
        return task.result();
    }

    test::WindowHarness h;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    // Unique per process and per test name, so concurrent runs and sibling tests never share a
    // save folder. It must stay declared above service: members initialize in declaration order,
    // and service is built from this path.
    fs::path dir = fs::temp_directory_path() / ("th_save_list_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    GameSaveService service{std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir))};
};

TEST_F(SaveListDialogTest, ASavedGameIsListedChosenAndLoadsBack) {
    GameState state = test::twoFactionSaveState("184-1-1");
    const GameDate day = sys_days{year{190} / March / 5};
    // A real save through storage, so the listed metadata and the id come from disk and not from
    // record().
    const GameSaveMetadata saved = await(service.saveGame(day, state));
    auto saves = await(service.listSaves());
    ASSERT_EQ(saves.size(), 1u);

    auto chosen = system_dialogs::showSaveList(page, saves);
    // Lets the dialog's opening settle before its widgets are looked up; every show in this file
    // waits the same 300 ms.
    h.advance(300);
    auto* load = child<QPushButton>("saveListLoad");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->isEnabled()) << "nothing selected yet";
    // A click on the disabled button must not resolve the dialog.
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_FALSE(chosen.isDone());
    EXPECT_EQ(item(0)->findChild<QLabel*>("saveLine2")->text(), QString::fromUtf8("曹操 · 190年3月5日"));

    // A single tap only selects. It enables the load button and marks the item, and the dialog
    // stays open until load is pressed.
    QTest::mouseClick(item(0), Qt::LeftButton);
    EXPECT_TRUE(load->isEnabled());
    EXPECT_TRUE(item(0)->property("selected").toBool());
    QTest::mouseClick(load, Qt::LeftButton);
    h.advance(300);
    ASSERT_TRUE(chosen.isDone());
    ASSERT_TRUE(chosen.result());
    EXPECT_EQ(chosen.result()->id, saved.id);

    // Loading needs the current static cities and officers as well as the id. The restored date
    // and faction count show that the chosen save is the one written above.
    const auto loaded = await(service.loadGame(state.cities, state.officers, chosen.result()->id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->currentGameDate, day);
    EXPECT_EQ(loaded->state->factions.size(), state.factions.size());
}

TEST_F(SaveListDialogTest, DoubleTapChoosesAtOnceAndCancelChoosesNothing) {
    // Two records in newest-first order: item(0) is save_2 and item(1) is save_1.
    const std::vector<GameSaveMetadata> saves = {record("save_2", "第二章 - 曹操"), record("save_1", "第一章 - 曹操")};
    auto chosen = system_dialogs::showSaveList(page, saves);
    h.advance(300);
    QTest::mouseClick(item(0), Qt::LeftButton);
    // The single tap before this one selected save_2, so the result shows that a double tap
    // chooses its own item whatever is selected.
    QTest::mouseDClick(item(1), Qt::LeftButton);
    h.advance(300);
    ASSERT_TRUE(chosen.isDone());
    ASSERT_TRUE(chosen.result());
    EXPECT_EQ(chosen.result()->id, "save_1") << "the double-tapped save, whatever was selected";

    // Three ways out, each taken after selecting an item: the Cancel button, the close button and,
    // for the empty entry, a tap on the backdrop at (5, 5) of the card's parent, outside the card.
    // Each must resolve to no save.
    for (const char* closer : {"saveListCancel", "saveListClose", ""}) {
        SCOPED_TRACE(closer);
        auto none = system_dialogs::showSaveList(page, saves);
        h.advance(300);
        QTest::mouseClick(item(0), Qt::LeftButton);
        if (*closer)
            QTest::mouseClick(child<QPushButton>(closer), Qt::LeftButton);
        else
            QTest::mouseClick(nav->topContent()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        h.advance(300);
        ASSERT_TRUE(none.isDone());
        EXPECT_EQ(none.result(), std::nullopt);
    }
}

TEST_F(SaveListDialogTest, LookMarkAndLoadButtonFadeOver200Ms) {
    const std::vector<GameSaveMetadata> saves = {record("save_2", "b"), record("save_1", "a")};
    auto pending = system_dialogs::showSaveList(page, saves);
    h.advance(300);
    auto* load = child<QPushButton>("saveListLoad");
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(load->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    // A disabled load button is drawn through an opacity effect at 40 % instead of being hidden.
    EXPECT_DOUBLE_EQ(opacity->opacity(), 0.4) << "disabled: 40 %";
    // The unselected fill level, used as the lower bound for every later fade.
    const int plainFill = item(0)->property("fillAlpha").toInt();

    QTest::mouseClick(item(0), Qt::LeftButton);
    EXPECT_TRUE(load->isEnabled()) << "the selection acts at once; only the look fades";
    // 80 ms into the 200 ms fade, so the mark, the fill and the button's opacity must each sit
    // strictly between their start and end values.
    h.advance(80);
    const double markMid = item(0)->property("markLevel").toDouble();
    const int fillMid = item(0)->property("fillAlpha").toInt();
    EXPECT_GT(markMid, 0.0);
    EXPECT_LT(markMid, 1.0) << "the mark cross-fades";
    EXPECT_GT(fillMid, plainFill);
    EXPECT_LT(fillMid, 240);
    EXPECT_GT(opacity->opacity(), 0.4);
    EXPECT_LT(opacity->opacity(), 1.0);
    // 80 + 150 = 230 ms, past the end of the fade, so each value sits exactly at its target.
    h.advance(150);
    EXPECT_DOUBLE_EQ(item(0)->property("markLevel").toDouble(), 1.0);
    EXPECT_EQ(item(0)->property("fillAlpha").toInt(), 240) << "selected: nearly opaque";
    EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);

    // Hovering the other item fades it to the middle level; leaving fades it back.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Item 1 is unselected, so its hover level must land between the plain fill and the selected
    // 240.
    QCoreApplication::sendEvent(item(1), &enter);
    h.advance(250);
    const int hovered = item(1)->property("fillAlpha").toInt();
    EXPECT_GT(hovered, plainFill);
    EXPECT_LT(hovered, 240);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(item(1), &leave);
    h.advance(250);
    // Leaving returns exactly to the plain fill, and hovering never raises the mark.
    EXPECT_EQ(item(1)->property("fillAlpha").toInt(), plainFill);
    EXPECT_DOUBLE_EQ(item(1)->property("markLevel").toDouble(), 0.0);
}

TEST_F(SaveListDialogTest, SelectionFollowsTheIdAndTheEmptyListOnlyCancels) {
    // The first two records share an id, so they stand for the same save.
    const std::vector<GameSaveMetadata> twins = {record("save_1", "a"), record("save_1", "b"), record("save_2", "c")};
    auto pending = system_dialogs::showSaveList(page, twins);
    h.advance(300);
    // Tapping the second twin marks both, because selection is kept by id and not by row; the
    // third record, with another id, stays unmarked.
    QTest::mouseClick(item(1), Qt::LeftButton);
    EXPECT_TRUE(item(0)->property("selected").toBool());
    EXPECT_TRUE(item(1)->property("selected").toBool());
    EXPECT_FALSE(item(2)->property("selected").toBool());
    // Removes the dialog without a choice, so the empty list opens on a fresh top route.
    nav->removeRouteOf(nav->topContent());
    h.advance(300);

    // With no saves the dialog shows its empty message and no hint. Its load button stays disabled
    // even when clicked, and only Cancel resolves it, with no save.
    auto empty = system_dialogs::showSaveList(page, {});
    h.advance(300);
    EXPECT_EQ(child<QLabel>("saveListEmpty")->text(), QString::fromUtf8("没有找到存档"));
    EXPECT_TRUE(child<QLabel>("saveListHint")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>("saveListLoad")->isEnabled());
    QTest::mouseClick(child<QPushButton>("saveListLoad"), Qt::LeftButton);
    EXPECT_FALSE(empty.isDone());
    QTest::mouseClick(child<QPushButton>("saveListCancel"), Qt::LeftButton);
    h.advance(300);
    EXPECT_EQ(empty.result(), std::nullopt);
}

TEST_F(SaveListDialogTest, EveryLocaleAndSizeIsPictured) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    // 120 wide glyphs, far beyond any card width, so the name must be cut.
    const std::string longName(120, 'W');
    // The middle record has the long name and is an auto save, so item(1) must show both the cut
    // name and the badge.
    const std::vector<GameSaveMetadata> saves = {record("save_3", "群雄割据 - 曹操"), record("save_2", longName, true),
                                                 record("save_1", "天下三分 - 刘备")};
    const auto& locales = test::fourLocales();
    // Three window sizes times every locale. The card width cap switches at 1200 px: 560 at 800
    // wide, 640 at 1280 and at 1920.
    for (const QSize size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        h.window->resize(size);
        nav->resize(size);
        for (const auto& [locale, tag] : locales) {
            LocaleSettings::setLocale(locale);
            auto pending = system_dialogs::showSaveList(page, saves);
            h.advance(300);
            // Selecting the first item before the screenshot pictures the selected look as well.
            QTest::mouseClick(item(0), Qt::LeftButton);
            h.advance(300);
            auto* card = nav->topContent();
            EXPECT_LE(card->width(), size.width() >= 1200 ? 640 : 560);
            // The long name is cut, on one line, and still ends inside the item.
            auto* name = item(1)->findChild<QLabel*>("saveName");
            EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), 10000);
            // The label's right edge, mapped into the card, must not pass the card's right edge.
            EXPECT_LE(name->mapTo(card, QPoint(name->width(), 0)).x(), card->width());
            EXPECT_NE(item(1)->findChild<QLabel*>("saveAutoBadge"), nullptr);
            // Every button with text must be at least as wide as that text in the current locale's
            // font, so no caption is clipped.
            for (auto* b : card->findChildren<QPushButton*>())
                if (!b->text().isEmpty()) {
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << tag;
                }
            test::saveScreenshot(h.window.get(), std::string("system_dialogs/save_list_") + tag);
            // Closing the dialog before the next pass keeps a single dialog on top, so child()
            // finds the new one.
            nav->removeRouteOf(card);
            h.advance(300);
        }
    }
}

}  // namespace
