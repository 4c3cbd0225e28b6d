// The settings dialog on a real window: every control acts at once, the language persists in the
// preferences, the closing buttons hand over in the right order; pictures in every locale.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <unistd.h>

#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "app/support/widget_app.hpp"
#include "audio/audio_manager.hpp"
#include "services/preferences_store.hpp"
#include "widgets/dialogs/system_dialogs.hpp"
#include "widgets/language_menu.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

// Each test opens the settings dialog over a bare page, with a preferences store on a per-process
// JSON file. The audio flags are process-wide statics, so SetUp and TearDown both turn them back
// on.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioManager::bgmEnabled = true;
        AudioManager::sfxEnabled = true;
        PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(prefsFile));
        page = new QWidget;
        nav = h.openNavigator(page);
    }
    void TearDown() override {
        PreferencesStore::install(nullptr);
        AudioManager::bgmEnabled = true;
        AudioManager::sfxEnabled = true;
        // Removing the file keeps a stored language from reaching the next test's preferences.
        fs::remove(prefsFile);
    }
    SettingsDialogRequest request() {
        SettingsDialogRequest r;
        // 2.0 makes settingsSpeed2 the selected chip on opening.
        r.currentSpeed = 2.0;
        r.audioManager = &audio;
        // std::to_string prints six decimals, so a speed of 4.0 is recorded as speed 4.000000.
        r.onSpeedChanged = [this](double s) { calls.push_back("speed " + std::to_string(s)); };
        r.onAIToggle = [this](bool on) { calls.push_back(on ? "ai on" : "ai off"); };
        // Save, load and exit also record whether the dialog was still on the route stack when
        // they ran; a depth above 1 means it was open.
        r.onSave = [this] { calls.push_back(std::string("save, open ") + (nav->depth() > 1 ? "yes" : "no")); };
        r.onLoad = [this] { calls.push_back(std::string("load, open ") + (nav->depth() > 1 ? "yes" : "no")); };
        r.onExit = [this] { calls.push_back(std::string("exit, open ") + (nav->depth() > 1 ? "yes" : "no")); };
        return r;
    }
    template <class T = QWidget>
    T* child(const char* name) {
        return nav->topContent() ? nav->topContent()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        // Clicks go to the widget directly, not to whatever is drawn over it.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        h.advance(300);
    }
    /// A press and release at `at` (window coordinates) through the window, as the player's mouse gives them.
    void tapWindowAt(QPoint at) {
        // Unlike click(), the press goes to the window, so Qt delivers it to whatever widget lies
        // at that point, the open language list included.
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, at);
        h.advance(300);
    }
    /// A key as the keyboard gives it: to whatever has the keyboard in the window.
    void press(Qt::Key key) {
        // Sent to the window so that it reaches the focus widget, which shows where the keyboard
        // went after the list closed.
        QTest::keyClick(h.window->windowHandle(), key);
        h.advance(300);
    }

    test::WindowHarness h;
    AudioManager audio;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    std::vector<std::string> calls;
    // Named per process only. TearDown removes it, and the keyboard cases remove it before each
    // case so that a stored language reflects that case alone.
    fs::path prefsFile = fs::temp_directory_path() / ("th_settings_prefs_" + std::to_string(::getpid()) + ".json");
};

TEST_F(SettingsDialogTest, EveryControlActsAtOnceWhileTheDialogStaysOpen) {
    // Turned off before opening, so the sound-effects checkbox must show the flag as it was and
    // not a default.
    AudioManager::sfxEnabled = false;
    auto closed = system_dialogs::showSettings(page, request());
    h.advance(300);
    EXPECT_TRUE(child<QPushButton>("settingsSpeed2")->property("selected").toBool()) << "2x, the clock's speed";
    EXPECT_FALSE(child<QCheckBox>("settingsSfx")->isChecked()) << "the flags as they were on opening";
    EXPECT_TRUE(child<QCheckBox>("settingsMusic")->isChecked());

    click(child("settingsSpeed3"));
    EXPECT_TRUE(child<QPushButton>("settingsSpeed3")->property("selected").toBool());
    EXPECT_FALSE(child<QPushButton>("settingsSpeed2")->property("selected").toBool());
    // A repeat click on the selected chip still calls onSpeedChanged, so two speed entries are
    // expected.
    click(child("settingsSpeed3"));  // the selected chip calls again
    // Music and sound effects flip the static flags directly and record no call.
    click(child("settingsMusic"));
    EXPECT_FALSE(AudioManager::bgmEnabled);
    click(child("settingsSfx"));
    EXPECT_TRUE(AudioManager::sfxEnabled);
    click(child("settingsAI"));
    click(child("settingsAI"));
    EXPECT_EQ(calls, (std::vector<std::string>{"speed 4.000000", "speed 4.000000", "ai on", "ai off"}));

    // Another language: every text changes at once and the choice is kept for the next start.
    auto* combo = child<QComboBox>("settingsLanguage");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);  // zhCn -> en
    h.advance(300);
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en);
    EXPECT_EQ(child<QLabel>("settingsTitle")->text(), QString("Settings"));
    // The file is read through a fresh store, which shows that the choice reached disk.
    EXPECT_EQ(JsonFilePreferencesStore(prefsFile).getString("app_locale"), std::optional<std::string>("en"));
    EXPECT_FALSE(QuickMessageOverlay::isShowing()) << "a stored choice needs no word";
    EXPECT_FALSE(closed.isDone());
    // A depth of 2 is the page and the dialog.
    EXPECT_EQ(nav->depth(), 2);

    click(child("settingsClose"));
    EXPECT_TRUE(closed.isDone());
    EXPECT_EQ(AudioManager::bgmEnabled, false) << "closing undoes nothing";
}

TEST_F(SettingsDialogTest, ALanguageThatCannotBeStoredIsStillTakenAndTheToastSaysSoInIt) {
    // An empty path gives the store nowhere to write, so storing the language fails.
    PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(fs::path()));  // nowhere to write
    auto closed = system_dialogs::showSettings(page, request());
    h.advance(300);
    auto* combo = child<QComboBox>("settingsLanguage");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);  // zhCn -> en
    h.advance(300);
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en);
    ASSERT_TRUE(QuickMessageOverlay::isShowing());
    // The toast is already in the newly chosen language, English.
    EXPECT_EQ(QuickMessageOverlay::currentToast()->property("message").toString(),
              QString::fromUtf8("⚠️ The language could not be saved: it applies until the game is closed"));
    click(child("settingsClose"));
}

TEST_F(SettingsDialogTest, SaveRunsBeforeClosingLoadAndExitAfter) {
    // Each of these buttons must close the dialog, taking the depth back to 1.
    for (const char* button : {"settingsSave", "settingsLoad", "settingsExit", "settingsTutorial"}) {
        SCOPED_TRACE(button);
        auto closed = system_dialogs::showSettings(page, request());
        h.advance(300);
        click(child(button));
        EXPECT_TRUE(closed.isDone());
        EXPECT_EQ(nav->depth(), 1);
    }
    // Save ran while the dialog was still open; load and exit ran only after it had closed.
    EXPECT_EQ(calls, (std::vector<std::string>{"save, open yes", "load, open no", "exit, open no"}))
        << "without a tutorial service the replay button only closes";
    auto closed = system_dialogs::showSettings(page, request());
    h.advance(300);
    // The point (3, 3) of the card's parent lies outside the card, on the backdrop.
    QTest::mouseClick(nav->topContent()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    h.advance(300);
    EXPECT_TRUE(closed.isDone()) << "a tap outside closes it";
}

TEST_F(SettingsDialogTest, SaveHintPromisesNoSavingByItself) {
    // The game saves only when the player asks; the hint warns about loading and claims nothing more.
    struct Case {
        AppLocale locale;
        const char* autoSaveClaim;
        const char* overwrites;
    };
    // For each locale, a claim of saving by itself that must be absent and an overwrite warning
    // that must be present.
    const Case cases[] = {{AppLocale::zhCn, "自动保存", "覆盖当前进度"},
                          {AppLocale::zhTw, "自動儲存", "覆蓋當前進度"},
                          {AppLocale::ja, "自動保存", "上書き"},
                          {AppLocale::en, "auto-save", "overwrites current progress"}};
    for (const auto& c : cases) {
        LocaleSettings::setLocale(c.locale);
        auto closed = system_dialogs::showSettings(page, request());
        h.advance(300);
        const QString hint = child<QLabel>("settingsSaveHint")->text();
        EXPECT_FALSE(hint.contains(QString::fromUtf8(c.autoSaveClaim))) << hint.toStdString();
        EXPECT_TRUE(hint.contains(QString::fromUtf8(c.overwrites))) << hint.toStdString();
        click(child("settingsClose"));
    }
    // The locale is global, so it is set back for the tests that follow.
    LocaleSettings::setLocale(AppLocale::zhCn);
}

TEST_F(SettingsDialogTest, TheLanguageListOpensRightAtTheFieldInTheGamesLookWithTheCurrentOneMarked) {
    const auto fonts = h.localeFonts();
    // As the keyboard cases below show, the order is simplified Chinese, English, Japanese, then
    // traditional Chinese.
    const auto& order = LanguageMenu::kOrder;
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        h.window->resize(size);
        nav->resize(size);
        for (const auto& [locale, tag] : test::fourLocales()) {
            SCOPED_TRACE(::testing::Message() << tag << " " << size.width());
            LocaleSettings::setLocale(locale);
            auto closed = system_dialogs::showSettings(page, request());
            h.advance(300);
            QWidget* card = nav->topContent();
            auto* field = child<QComboBox>("settingsLanguage");
            ASSERT_NE(field, nullptr);
            child<QScrollArea>("settingsScroll")->ensureWidgetVisible(field);  // as a player scrolls to it
            h.advance(300);
            click(field);
            auto* menu = dynamic_cast<LanguageMenu*>(child("languageMenu"));
            ASSERT_NE(menu, nullptr) << "the game's own list, inside the window";
            ASSERT_TRUE(menu->isVisible());
            // The field's rectangle in card coordinates, against which the panel is placed.
            const QRect at(field->mapTo(card, QPoint(0, 0)), field->size());
            const QRect panel = menu->panel();
            // The list goes under the field when it fits with a 5 px gap and a 4 px margin below;
            // otherwise it ends 5 px above the field. For example, a field ending at 400 with a
            // 180 px panel in a 600 px card needs 400 + 5 + 180 + 4 = 589 ≤ 600, so the panel top
            // is 405.
            if (at.bottom() + 5 + panel.height() + 4 <= card->height())
                EXPECT_EQ(panel.top(), at.bottom() + 5) << "right under the field, whatever the current language";
            else
                EXPECT_EQ(panel.bottom(), at.top() - 5) << "right above it when the dialog has no room under it";
            // The right edges line up in either case.
            EXPECT_EQ(panel.right(), at.right());
            EXPECT_TRUE(card->rect().contains(panel)) << "seen whole";

            // Dark and gold throughout (no white strips or sides), a gold check only beside the current one.
            const QImage image = card->grab(panel).toImage();
            // Counts near-white pixels, those with every channel above 225, in the panel's image;
            // a single one fails the test.
            int whitish = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    whitish += c.red() > 225 && c.green() > 225 && c.blue() > 225;
                }
            EXPECT_EQ(whitish, 0);
            for (int i = 0; i < 4; ++i) {
                // Each entry's rectangle in image coordinates, inset 10 px on the left, top and
                // bottom. The check mark is sought in its first 26 columns.
                const QRect mark = menu->entryRect(i).translated(-panel.topLeft()).adjusted(10, 10, 0, -10);
                int gold = 0;
                for (int y = mark.top(); y <= mark.bottom(); ++y)
                    for (int x = mark.left(); x < mark.left() + 26; ++x) {
                        const QColor c = image.pixelColor(x, y);
                        // A pixel counts as gold when its red is above 150 and more than 60 above
                        // its blue.
                        gold += c.red() > 150 && c.red() > c.blue() + 60;
                    }
                // Gold appears only beside the entry whose locale is current.
                EXPECT_EQ(gold > 0, order[i] == locale) << "entry " << i;
            }
            test::saveScreenshot(h.window.get(), std::string("system_dialogs/settings_language_list_") + tag);

            // A tap on an entry picks it: here the next language.
            const int next = static_cast<int>((std::find(order.begin(), order.end(), locale) - order.begin() + 1) % 4);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(next).center());
            h.advance(300);
            EXPECT_EQ(LocaleSettings::currentLocale(), order[next]);
            EXPECT_EQ(field->currentText(), QString::fromUtf8(LanguageMenu::languageName(order[next])));
            EXPECT_EQ(child("languageMenu"), nullptr) << "the list closed";

            // Escape closes the list alone; the dialog stays.
            click(field);
            ASSERT_NE(child("languageMenu"), nullptr);
            // Escape goes to the list itself and closes only the list.
            QTest::keyClick(child("languageMenu"), Qt::Key_Escape);
            h.advance(300);
            EXPECT_EQ(child("languageMenu"), nullptr);
            EXPECT_FALSE(closed.isDone());
            click(child("settingsClose"));
            EXPECT_TRUE(closed.isDone());
        }
    }
}

TEST_F(SettingsDialogTest, TheOpenListTakesTheKeysOfADesktopList) {
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        AppLocale chosen;  // zh-CN, the first entry, is current when the list opens
        bool picked;
    };
    // Down and Up move one entry and stop at the ends, Return and Enter both pick, and Escape
    // picks nothing. From index 0, five presses of Down stop on the fourth entry.
    const Case cases[] = {
        {"Down, Return", {Qt::Key_Down, Qt::Key_Return}, AppLocale::en, true},
        {"Down twice, Enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, AppLocale::ja, true},
        {"Down and back Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, AppLocale::en, true},
        {"Down past the last stays on it",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, AppLocale::zhTw, true},
        {"Up at the first stays on it", {Qt::Key_Up, Qt::Key_Enter}, AppLocale::zhCn, true},
        {"Escape leaves the language", {Qt::Key_Down, Qt::Key_Escape}, AppLocale::zhCn, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocaleSettings::setLocale(AppLocale::zhCn);
        // A fresh file for each case, so has_value shows whether this case stored a pick.
        fs::remove(prefsFile);
        auto closed = system_dialogs::showSettings(page, request());
        h.advance(300);
        auto* field = child<QComboBox>("settingsLanguage");
        ASSERT_NE(field, nullptr);
        // Opened by a tap through the window, so the keys that follow travel the same path as a
        // player's.
        tapWindowAt(field->mapTo(h.window.get(), field->rect().center()));
        ASSERT_NE(child("languageMenu"), nullptr);
        for (const Qt::Key key : c.keys) press(key);
        EXPECT_EQ(child("languageMenu"), nullptr) << "the list closed";
        EXPECT_EQ(LocaleSettings::currentLocale(), c.chosen);
        EXPECT_EQ(field->currentText(), QString::fromUtf8(LanguageMenu::languageName(c.chosen)));
        // A pick of the language that is already current, as Up on the first entry gives, is
        // stored as well.
        EXPECT_EQ(JsonFilePreferencesStore(prefsFile).getString("app_locale").has_value(), c.picked)
            << "a pick is stored like a tap's";
        // Focus returns to the field whichever way the list closed.
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard is back on the field";
        EXPECT_FALSE(closed.isDone()) << "only the list closed";
        click(child("settingsClose"));
        EXPECT_TRUE(closed.isDone());
    }
}

TEST_F(SettingsDialogTest, EscapeClosesTheListAndGivesTheFieldTheKeysSoASecondEscapeClosesTheDialog) {
    auto closed = system_dialogs::showSettings(page, request());
    h.advance(300);
    auto* field = child<QComboBox>("settingsLanguage");
    ASSERT_NE(field, nullptr);
    const QPoint onField = field->mapTo(h.window.get(), field->rect().center());
    tapWindowAt(onField);
    ASSERT_NE(child("languageMenu"), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(child("languageMenu"), nullptr);
    EXPECT_FALSE(closed.isDone());
    EXPECT_EQ(QApplication::focusWidget(), field);
    // With the list gone, Escape reaches the dialog.
    press(Qt::Key_Escape);
    EXPECT_TRUE(closed.isDone()) << "the second Escape closes the dialog as usual";

    // A tap beside the list closes it the same way.
    closed = system_dialogs::showSettings(page, request());
    h.advance(300);
    field = child<QComboBox>("settingsLanguage");
    tapWindowAt(field->mapTo(h.window.get(), field->rect().center()));
    ASSERT_NE(child("languageMenu"), nullptr);
    // A tap on the title, beside the list, closes the list without picking and returns focus to
    // the field.
    tapWindowAt(child("settingsTitle")->mapTo(h.window.get(), QPoint(2, 2)));
    EXPECT_EQ(child("languageMenu"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::zhCn);
    EXPECT_FALSE(closed.isDone());
    click(child("settingsClose"));
}

TEST_F(SettingsDialogTest, ATapOnTheFieldLowInTheBodyOrPartlyOutOfViewOpensTheListWhereItWasTapped) {
    struct Case {
        const char* name;
        QSize window;
        double shown;  // the part of the field in view, from its top, at the bottom of the body; 0: as opened
    };
    // A value of 0 leaves the body as it opened. Otherwise the body is scrolled so that only that
    // fraction of the field, from its top, shows at the bottom of the viewport.
    const Case cases[] = {{"as the dialog opens, with no room under the field", {1920, 1080}, 0},
                          {"half in view", {800, 600}, 0.5},
                          {"a third in view", {800, 600}, 0.34},
                          {"whole, at the bottom", {800, 600}, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.window.width());
        h.window->resize(c.window);
        nav->resize(c.window);
        LocaleSettings::setLocale(AppLocale::zhCn);
        auto closed = system_dialogs::showSettings(page, request());
        h.advance(300);
        QWidget* card = nav->topContent();
        auto* field = child<QComboBox>("settingsLanguage");
        auto* scroll = child<QScrollArea>("settingsScroll");
        ASSERT_NE(field, nullptr);
        QWidget* viewport = scroll->viewport();
        int shownHeight = field->height();
        if (c.shown > 0) {
            // For example, a 40 px field at 0.5 shows 20 px; in a 300 px viewport its top must sit
            // at 280, so the bar moves by the field's current offset minus 280.
            shownHeight = static_cast<int>(field->height() * c.shown);
            const int wantTop = viewport->height() - shownHeight;
            QScrollBar* bar = scroll->verticalScrollBar();
            bar->setValue(bar->value() + field->mapTo(viewport, QPoint(0, 0)).y() - wantTop);
            h.advance(300);
            ASSERT_EQ(field->mapTo(viewport, QPoint(0, 0)).y(), wantTop) << "the body scrolls that far";
        }

        // Tapped in the middle of the visible part, so the tap always lands on the field.
        const QPoint at = field->mapTo(h.window.get(), QPoint(field->width() / 2, shownHeight / 2));
        tapWindowAt(at);
        auto* menu = dynamic_cast<LanguageMenu*>(child("languageMenu"));
        ASSERT_NE(menu, nullptr);
        // The tap point in card coordinates, compared with where the field sits after the list
        // opened.
        const QPoint pointer = card->mapFrom(h.window.get(), at);
        const QRect fieldNow(field->mapTo(card, QPoint(0, 0)), field->size());
        EXPECT_TRUE(fieldNow.contains(pointer)) << "the field stays under the pointer";
        EXPECT_TRUE(QRect(viewport->mapTo(card, QPoint(0, 0)), viewport->size()).contains(fieldNow))
            << "and is in view whole";
        EXPECT_FALSE(menu->panel().intersects(fieldNow)) << "the list leaves the field uncovered";
        EXPECT_TRUE(card->rect().contains(menu->panel())) << "seen whole";
        // If the pointer ended over an entry, it must be the current language, so the second tap
        // below cannot change it.
        for (int i = 0; i < 4; ++i)
            if (menu->entryRect(i).contains(pointer)) {
                EXPECT_EQ(LanguageMenu::kOrder[i], AppLocale::zhCn)
                    << "the pointer rests on " << LanguageMenu::languageName(LanguageMenu::kOrder[i]);
            }

        // A second tap at the same place picks nothing: it closes the list.
        tapWindowAt(at);
        EXPECT_EQ(child("languageMenu"), nullptr);
        EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::zhCn);
        EXPECT_FALSE(closed.isDone());
        click(child("settingsClose"));
        EXPECT_TRUE(closed.isDone());
    }
}

TEST_F(SettingsDialogTest, EveryLocaleAndSizeIsPictured) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    const auto& locales = test::fourLocales();
    for (const QSize size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        h.window->resize(size);
        nav->resize(size);
        for (const auto& [locale, tag] : locales) {
            LocaleSettings::setLocale(locale);
            auto closed = system_dialogs::showSettings(page, request());
            h.advance(300);
            auto* card = nav->topContent();
            // Width cap: 580 for windows 1200 px wide or more, else 520. That gives 520 at 800
            // wide and 580 at 1280 and at 1920.
            EXPECT_LE(card->width(), size.width() >= 1200 ? 580 : 520);
            // No labelled button may be narrower than its text in this locale's font.
            for (auto* b : card->findChildren<QPushButton*>()) {
                if (!b->text().isEmpty()) {
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << tag;
                }
            }
            test::saveScreenshot(h.window.get(), std::string("system_dialogs/settings_") + tag);
            // The card is removed before the next locale, so child() finds only the new dialog.
            nav->removeRouteOf(card);
            h.advance(300);
        }
    }
}

}  // namespace
