// The whole window as the player sees it: title bar over the navigator, a dialog and a toast, at the
// three reference sizes; a locale switch re-renders every visible text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

#include "app/navigator.hpp"
#include "startup/root_view.hpp"
#include "app/support/widget_app.hpp"
#include "app/translation_provider.hpp"
#include "i18n/locale_settings.hpp"
#include "widgets/custom_title_bar.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;

namespace {

/// A label that takes its text from the catalogue whenever the language changes, as screens do.
class CatalogueLabel : public QLabel {
public:
    // Filling the text in the constructor makes the label show the current locale's standby text
    // before any language change arrives.
    CatalogueLabel() {
        setObjectName("catalogueLabel");
        retranslate();
    }
    void changeEvent(QEvent* e) override {
        // Only LanguageChange refreshes the text; the base handler still runs for every event.
        if (e->type() == QEvent::LanguageChange) retranslate();
        QLabel::changeEvent(e);
    }
    void retranslate() { setText(QString::fromUtf8(t().enums.task.standby.data(), t().enums.task.standby.size())); }
};

/// A custom-painted text that reads the catalogue at every paint.
class PaintedText : public QWidget {
public:
    QString lastPainted;

protected:
    // The catalogue is read at each paint rather than cached, so lastPainted holds whatever the
    // latest paint used and a locale switch shows only after a repaint.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        lastPainted = QString::fromUtf8(t().enums.mission.attack.data(), t().enums.mission.attack.size());
        p.setPen(Qt::white);
        p.drawText(rect(), lastPainted);
    }
};

class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory builds the first page, which the navigator starts with; the first test
        // checks this as depth 1.
        root = new RootView(h.windowControl.get(), [] {
            auto* page = new QWidget;
            page->setObjectName("firstPage");
            return page;
        }, h.window.get());
        // The root is sized to the window before showing; resizeTo keeps both in step afterwards.
        root->resize(h.window->size());
        h.window->show();
        h.settle();
    }
    // Window and root are resized together and then settled, so geometry checks see the finished
    // layout.
    void resizeTo(QSize size) {
        h.window->resize(size);
        root->resize(size);
        h.settle();
    }
    test::WindowHarness h;
    RootView* root = nullptr;
};

TEST_F(RootViewTest, TitleBarOverNavigatorWithDialogAndToastAtEverySize) {
    Navigator* nav = root->navigator();
    ASSERT_EQ(nav->depth(), 1);
    auto* body = new QLabel("  对话框 · Dialog  ");
    body->setFixedSize(360, 180);
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet("background:#3D2415; color:#F0D9B5; border:1px solid #D4A574; font-size:18px");
    // The dialog task is detached, not awaited; advancing 200 ms lets its opening run before the
    // toast is added.
    async::detach(nav->showDialog(body));
    h.advance(200);
    // A 100000 ms duration keeps the toast alive through all three sizes and their screenshots.
    QuickMessageOverlay::show(nav->topContent(), "✅ 游戏已保存", {.icon = "check_circle",
                                                                  .backgroundColor = QColor::fromRgba(0xDD388E3C),
                                                                  .durationMs = 100000});
    for (QSize size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        resizeTo(size);
        // At 800x600 the title bar is 800 by barHeight at the top, and the navigator starts at y =
        // barHeight with height 600 minus barHeight.
        EXPECT_EQ(root->titleBar()->geometry(), QRect(0, 0, size.width(), CustomTitleBar::barHeight));
        EXPECT_EQ(nav->geometry(), QRect(0, CustomTitleBar::barHeight, size.width(),
                                         size.height() - CustomTitleBar::barHeight));
        // The dialog stays centred in the navigator; the toast stays above it, near the bottom.
        EXPECT_EQ(body->mapTo(nav, body->rect().center()), nav->rect().center());
        QWidget* toast = QuickMessageOverlay::currentToast();
        ASSERT_NE(toast, nullptr);
        // childAt returning the toast at its own centre shows it lies on top of the dialog, not
        // beneath it.
        EXPECT_EQ(nav->childAt(toast->geometry().center()), toast);
        EXPECT_GT(toast->geometry().top(), body->mapTo(nav, body->rect().bottomLeft()).y());
        // The image size matching the window size shows the whole window was captured.
        const QImage shot = test::saveScreenshot(h.window.get(), "root_view_dialog_toast");
        EXPECT_EQ(shot.size(), size);
    }
}

TEST_F(RootViewTest, LocaleSwitchReRendersEveryVisibleText) {
    auto* label = new CatalogueLabel;
    auto* painted = new PaintedText;
    auto* page = new QWidget;
    label->setParent(page);
    painted->setParent(page);
    painted->setGeometry(0, 40, 200, 30);
    // Pushing without a fade lets the page be fully shown after one settle.
    async::detach(root->navigator()->push(page, RouteOptions{.fade = false}));
    h.settle();
    // repaint paints at once, so lastPainted holds the starting locale's text before any switch.
    painted->repaint();
    EXPECT_EQ(label->text(), "待命中");
    EXPECT_EQ(painted->lastPainted, "进攻");

    int switches = 0;
    // The counter checks that localeChanged fires once per setLocale call, the repeated one
    // included.
    QObject::connect(root->translationProvider(), &TranslationProvider::localeChanged, [&] { ++switches; });
    // Each case pairs a locale with the expected label and painted texts; zhTw appears twice to
    // check that setting the current locale again still signals and refreshes.
    const std::pair<AppLocale, std::pair<const char*, const char*>> cases[] = {
        {AppLocale::en, {"Standby", "Attack"}},
        {AppLocale::ja, {"待機中", "攻撃"}},
        {AppLocale::zhTw, {"待命中", "進攻"}},
        {AppLocale::zhTw, {"待命中", "進攻"}},  // the same locale again still rebuilds
    };
    for (const auto& [locale, texts] : cases) {
        LocaleSettings::setLocale(locale);
        h.settle();
        EXPECT_EQ(label->text(), QString::fromUtf8(texts.first));
        EXPECT_EQ(painted->lastPainted, QString::fromUtf8(texts.second)) << "the repaint was asked for";
    }
    // Four setLocale calls in the loop give four signals.
    EXPECT_EQ(switches, 4);
    // The fonts follow the locale: Japanese takes the JP face.
    LocaleSettings::setLocale(AppLocale::ja);
    // Checked straight after setLocale with no settle, so the application font must change within
    // that call.
    EXPECT_EQ(QApplication::font().families().value(0), "Noto Sans CJK JP");
}

}  // namespace
