/*
 * Shows the game's first screen: the title and a darkened map, plus a central column that
 * rebuild() recreates in one of three states (loading spinner, load error with Retry, or New
 * Campaign and Continue). Coroutines load the scenario data, check for saves, prewarm the chapter
 * screen's pictures and load a chosen save. Each keeps a QPointer to the screen and returns if the
 * screen was destroyed while it waited. Their results are stored in members and then shown through
 * rebuild(). A VisibleFrames callback drives the buttons' pulse. layoutOverlays() pins the
 * language button, the version line and any open menu above the column after every rebuild and
 * resize.
 */
#include "screens/title_screen.hpp"
#include "screens/save_load_failure_text.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/app_platform.hpp"
#include "app/platform/audio_playback.hpp"
#include "app/fonts.hpp"
#include "app/frame_clock.hpp"
#include "app/game_dialogs.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "app/visible_frames.hpp"
#include "widgets/language_choice.hpp"
#include "widgets/language_menu.hpp"
#include "i18n/locale_settings.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "screens/chapter_select_screen.hpp"
#include "widgets/entry_widgets.hpp"
#include "screens/game_start.hpp"
#include "services/game_save_service.hpp"
#include "services/preferences_store.hpp"
#include "theme/style.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

using entry::qs;
using entry::textLabel;

namespace {

// Drawn as text and also measured for TitleText's minimum width.
constexpr const char* kProductTitle = "Tarnhollow";
// The same path is decoded ahead in the constructor and drawn in paintEvent, so the early decode
// serves the first paint.
constexpr const char* kTitleBackground = "assets/images/map_bk_mini.png";

/// The product title with a black shadow and a gold glow.
class TitleText : public QWidget {
public:
    // The 24 px of extra height leave room for the shadow passes, which reach 7 px down, and the
    // glow, which reaches 6 px. The minimum width is held to 560 or less so a wide title cannot
    // force the window wider.
    TitleText(int size, int spacing) {
        m_font = Fonts::ui(size, QFont::Black);
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        m_spacing = spacing;
        const QFontMetrics fm(m_font);
        setFixedHeight(fm.height() + 24);
        setMinimumWidth(std::min(fm.horizontalAdvance(kProductTitle) + 40, 560));
        setObjectName("productTitle");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(m_font);
        // Absolute letter spacing adds room after every glyph, the last one included, so centring
        // alone leaves the title about half a spacing to the left. With spacing 16 the rect moves
        // 8 px right.
        const QRect r = rect().translated(m_spacing / 2, 0);
        // Soft shadow and glow: a few offset passes of low alpha.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                // The shadow is 25 passes (dx and dy each from -2 to 2) at offsets from -1 to 7
                // px. Each pass has alpha 30, so they pile up darkest around the (3,3) offset.
                p.setPen(QColor(0, 0, 0, 30));
                p.drawText(r.translated(3 + dx * 2, 3 + dy * 2), Qt::AlignCenter, kProductTitle);
            }
        // The glow is three rings (d = 6, 4, 2), each with 8 directions 45° apart: 24 faint
        // passes. lround snaps the diagonals, so d = 6 at 45° gives 4.24, which becomes 4 px.
        for (int d = 6; d >= 2; d -= 2)
            for (int k = 0; k < 8; ++k) {
                const double a = k * M_PI / 4;
                p.setPen(withOpacity(palette::gold, 0.05));
                p.drawText(r.translated(static_cast<int>(std::lround(std::cos(a) * d)),
                                        static_cast<int>(std::lround(std::sin(a) * d))),
                           Qt::AlignCenter, kProductTitle);
            }
        // The solid gold pass goes last, so it sits on top of the shadow and glow.
        p.setPen(palette::gold);
        p.drawText(r, Qt::AlignCenter, kProductTitle);
    }

private:
    QFont m_font;
    int m_spacing;
};

/// Two gold lines fading outward with a small diamond between them.
class OrnamentDivider : public QWidget {
public:
    OrnamentDivider() { setFixedSize(200, 14); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Each line stops 12 px from the centre. That leaves a 24 px gap for the 14 px diamond
        // drawn at mid - 7.
        const int mid = width() / 2;
        QLinearGradient left(0, 0, mid - 12, 0);
        left.setColorAt(0, withOpacity(palette::gold, 0));
        left.setColorAt(1, withOpacity(palette::gold, 0.7));
        p.fillRect(QRect(0, height() / 2, mid - 12, 1), left);
        QLinearGradient right(mid + 12, 0, width(), 0);
        right.setColorAt(0, withOpacity(palette::gold, 0.7));
        right.setColorAt(1, withOpacity(palette::gold, 0));
        p.fillRect(QRect(mid + 12, height() / 2, width() - mid - 12, 1), right);
        Icons::paint(p, QRectF(mid - 7, 0, 14, 14), "diamond", withOpacity(palette::gold, 0.8), 12);
    }
};

/// The language button: a globe and the current language's name.
class LanguageButton : public QAbstractButton {
public:
    explicit LanguageButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("languageButton");
        setCursor(Qt::PointingHandCursor);
    }
    // The 40 px cover the 28 px before the text (icon at 6, 16 wide, then a gap) and 12 px after
    // it. The font size must match the one paintEvent uses.
    QSize sizeHint() const override { return {QFontMetrics(Fonts::ui(12)).horizontalAdvance(text()) + 40, 30}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = withOpacity(palette::mutedText, underMouse() ? 0.8 : 0.5);
        Icons::paint(p, QRectF(6, (height() - 16) / 2.0, 16, 16), "language", c, 16);
        p.setFont(Fonts::ui(12));
        p.setPen(c);
        p.drawText(rect().adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

}  // namespace

// The text before '+' is the version and the text after it is the build, so "1.0.0+69" gives
// "v1.0.0 (69)". With no '+', substr(0, npos) keeps the whole text and the build is empty, giving
// "v1.0.0 ()".
std::string TitleScreen::versionLine(const std::string& productVersion) {
    if (productVersion.empty()) return {};
    const auto plus = productVersion.find('+');
    const std::string version = productVersion.substr(0, plus);
    const std::string build = plus == std::string::npos ? std::string() : productVersion.substr(plus + 1);
    return "v" + version + " (" + build + ")";
}

// The version label and language button must exist before rebuild(), because rebuild() ends in
// layoutOverlays(), which moves both. The tasks start after the first rebuild, so the spinner is
// in place while they run.
TitleScreen::TitleScreen(QWidget* parent) : QWidget(parent) {
    setObjectName("titleScreen");
    // Decoded beside the rest of the start-up; the first paint waits for it if need be.
    entry::decodeAhead({kTitleBackground});
    m_version = new QLabel(this);
    m_version->setObjectName("versionLine");
    m_version->setFont(Fonts::ui(11));
    auto* language = new LanguageButton(this);
    connect(language, &QAbstractButton::clicked, this, [this] { openLanguageMenu(); });
    m_language = language;

    // The pulse of the two action buttons: 1800 ms forward then back, eased, from 0.35 to 1.
    // Only while the title is shown: a game above it must not keep the frame clock running.
    new VisibleFrames(this, [this](int64_t now) {
        // This is a triangle wave with a 3600 ms period. At now = 4500, fmod gives 900, phase 0.5
        // and tri 0.5; at now = 6300, fmod gives 2700, phase 1.5 and tri again 0.5. m_pulse is
        // updated even when hidden, so buttons that rebuild() creates start at the current value.
        const double phase = std::fmod(static_cast<double>(now), 3600.0) / 1800.0;
        const double tri = phase <= 1.0 ? phase : 2.0 - phase;
        m_pulse = 0.35 + 0.65 * ease(Curve::easeInOut, tri);
        if (!isVisible() || !m_center) return;
        for (auto* b : m_center->findChildren<entry::BoxButton*>()) {
            // The retry button has no "baseOpacity" property, which would read as 0.0 and make it
            // vanish, so it stays out of the pulse.
            if (b->objectName() == "retryButton") continue;
            b->opacity = m_pulse * b->property("baseOpacity").toDouble();
            b->update();
        }
    });

    rebuild();
    async::detach(preloadResources());
    async::detach(checkSaves());
    loadVersionInfo();
}

TitleScreen::~TitleScreen() = default;

bool TitleScreen::isShown() const {
    Navigator* nav = Navigator::of(this);
    return nav && nav->holds(this);
}

// On success the spinner gives way to the buttons. On failure m_loadError is set, so the rebuild
// shows the message and Retry, whose handler calls this again.
async::Task<void> TitleScreen::preloadResources() {
    QPointer<TitleScreen> self(this);
    try {
        auto pending = DataService::loadScenarioChapters();
        co_await pending;
        if (!self) co_return;
        m_isLoading = false;
        rebuild();
    } catch (const std::exception& e) {
        logger().e("加载场景数据失败", e);
        if (!self) co_return;
        m_isLoading = false;
        m_loadError = std::string(t().title.loadError);
        rebuild();
    }
}

async::Task<void> TitleScreen::checkSaves() {
    QPointer<TitleScreen> self(this);
    // Each call takes a new number, and only the call holding the latest one may apply its answer.
    // If call 1 answers after call 2 started, 1 ≠ 2 and its answer is dropped. A thrown check
    // leaves `any` false, so it counts as no saves.
    const int generation = ++m_saveCheckGeneration;
    bool any = false;
    try {
        GameSaveService saves(std::make_shared<SaveStorage>());
        auto pending = saves.hasSaves();
        any = co_await pending;
    } catch (const std::exception& e) {
        logger().w(std::string("存档检查失败: ") + e.what());
    }
    // Only the newest check counts: an older answer may be out of date.
    if (!self || generation != m_saveCheckGeneration) co_return;
    // Rebuilding only on a change avoids tearing down the column for an unchanged answer.
    if (any != m_hasSaves) {
        m_hasSaves = any;
        rebuild();
    }
}

async::Task<void> TitleScreen::prewarmChapterScreen() {
    QPointer<TitleScreen> self(this);
    // The chapter screen's music then starts without the media backend's first start.
    if (AudioPlayback* audio = AppPlatform::audioPlayback()) audio->prepare();
    // One picture path for each leader of each chapter. If loading throws, the list keeps whatever
    // was gathered before the throw and prewarmPictures still runs with it.
    std::vector<std::string> pictures;
    try {
        auto loading = DataService::loadScenarioChapters();
        auto chapters = co_await loading;
        for (const ScenarioChapter& chapter : *chapters)
            for (const ChapterLeader& leader : ScenarioSelectionPage::leadersOf(chapter.chapter))
                pictures.push_back(std::string("assets/officers/") + leader.faction + ".png");
    } catch (const std::exception&) {
        // The chapter screen reports its own loading failure; its background is still worth having.
    }
    if (!self) co_return;
    // The title's own size is passed, which is the area the chapter screen will fill.
    entry::prewarmPictures(std::move(pictures), size());
}

void TitleScreen::loadVersionInfo() {
    m_versionText = versionLine(AppPlatform::productVersion());
    m_version->setText(qs(m_versionText));
    // The label changed size, so layoutOverlays re-anchors it to the bottom-right corner.
    m_version->setVisible(!m_versionText.empty());
    layoutOverlays();
}

async::Task<void> TitleScreen::startNewGame() {
    Navigator* nav = Navigator::of(this);
    // A tap that reaches the title while another route is above it pushes nothing.
    if (!nav || !nav->isTopRoute(this)) co_return;
    async::detach(nav->push(new ScenarioSelectionPage, RouteOptions{.fade = true}));
}

async::Task<void> TitleScreen::loadSavedGame() {
    // m_loadingSave blocks a second load while one is in progress. Each exit path clears it before
    // returning, except the ones where the screen itself is gone.
    if (m_loadingSave) co_return;
    QPointer<TitleScreen> self(this);
    GameDialogs* dialogs = GameDialogs::instance();
    Navigator* nav = Navigator::of(this);
    if (!dialogs || !nav || !nav->isTopRoute(this)) co_return;
    m_loadingSave = true;
    // Used only by the outer catch, for errors no inner branch handled.
    const QuickMessageOptions failureToast{.icon = "error", .backgroundColor = QColor::fromRgba(0xDDD32F2F),
                                           .durationMs = 3000};
    QPointer<QWidget> loading;
    try {
        GameSaveService service(std::make_shared<SaveStorage>());
        auto listing = service.listSaves();
        auto saves = co_await listing;
        if (!self) co_return;
        // An empty list ends here with an info toast; no dialog or loading overlay is shown.
        if (saves.empty()) {
            m_loadingSave = false;
            QuickMessageOverlay::show(this, qs(t().title.noSaveFound), {.icon = "info", .durationMs = 2000});
            co_return;
        }
        auto choosing = dialogs->showSaveList(this, saves);
        auto choice = co_await choosing;
        if (!self) co_return;
        // An empty choice means the list dialog was dismissed, so the screen simply becomes usable
        // again.
        if (!choice) {
            m_loadingSave = false;
            co_return;
        }
        loading = dialogs->showLoading(this, std::string(t().title.loadingSave));
        std::optional<LoadedGame> loaded;
        auto loadTask = GameSaveService(std::make_shared<SaveStorage>()).loadListedSave(*choice);
        SaveLoadOutcome outcome = co_await loadTask;
        if (!self) co_return;
        // The overlay is removed as soon as the load answers, so neither the failure dialog nor
        // the game's start appears beneath it. The QPointer check skips it if it is already gone.
        if (loading) nav->removeRouteOf(loading);
        if (!outcome.game) {
            m_loadingSave = false;
            showSaveLoadFailure(this, *choice, outcome.failure);
            co_return;
        }
        loaded = std::move(outcome.game);
        // A separate try lets a failed service setup be reported as a setUp failure of the chosen
        // save, rather than the outer catch's generic toast.
        try {
            auto setup = startGameServices(loaded->state, loaded->currentGameDate);
            co_await setup;
        } catch (const std::exception& e) {
            logger().e("初始化游戏服务失败", e);
            if (!self) co_return;
            m_loadingSave = false;
            showSaveLoadFailure(this, *choice, SaveLoadFailure::setUp);
            co_return;
        }
        if (!self) co_return;
        m_loadingSave = false;
        // The flag is cleared before the push, so the title accepts input again when it next
        // becomes the top route.
        async::detach(nav->push(makeMainMapPage(loaded->state), RouteOptions{.fade = false}));
    } catch (const std::exception& e) {
        logger().e("读取存档失败", e);
        if (!self) co_return;
        if (loading) nav->removeRouteOf(loading);
        m_loadingSave = false;
        QuickMessageOverlay::show(this, qs(t().save.loadError), failureToast);
    }
}

void TitleScreen::openLanguageMenu() {
    // m_menu is a QPointer: a click while the menu exists is ignored, and once the menu is
    // destroyed it reads null, so the next click opens a new one.
    if (m_menu) return;
    QPointer<TitleScreen> self(this);
    const QRect panel = LanguageMenu::placeUnder(m_language->geometry());
    // The locale is set and stored even if the title has been destroyed by then; only the rebuild
    // needs the title.
    m_menu = new LanguageMenu(this, m_language, panel, [self](AppLocale locale) {
        LocaleSettings::setLocale(locale);
        storeLanguageChoice(locale, self);
        if (self) self->rebuild();
    });
}

void TitleScreen::rebuild() {
    // A width of 0, before the first layout, counts as wide. The layout is narrow only for widths
    // from 1 to 599.
    m_narrow = width() > 0 && width() < 600;
    // The whole column is rebuilt from scratch, so every state change or locale change gets fresh
    // widgets and fresh texts.
    delete m_center;
    m_center = new QWidget(this);
    m_center->setObjectName("titleCenter");
    auto* col = new QVBoxLayout(m_center);
    col->setContentsMargins(16, 0, 16, 0);
    col->setSpacing(0);
    col->addStretch(3);
    col->addWidget(new TitleText(m_narrow ? 42 : 72, m_narrow ? 8 : 16), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    QFont subFont = Fonts::ui(m_narrow ? 13 : 18);
    subFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    auto* subtitle = textLabel(qs(t().app.subtitle), subFont, withOpacity(palette::mutedText, 0.7));
    subtitle->setObjectName("subtitle");
    subtitle->setAlignment(Qt::AlignCenter);
    col->addWidget(subtitle);
    col->addSpacing(16);
    col->addWidget(new OrnamentDivider, 0, Qt::AlignHCenter);
    col->addStretch(2);

    const int textSize = m_narrow ? 18 : 22;
    const auto& tx = t().title;
    // Loading is checked first. Retry clears the error before setting loading again, so the two
    // states never show together.
    if (m_isLoading) {
        auto* spinner = new entry::Spinner(28);
        col->addWidget(spinner, 0, Qt::AlignHCenter);
        col->addSpacing(12);
        auto* label = textLabel(qs(tx.loading), Fonts::ui(14), palette::mutedText);
        label->setObjectName("loadingText");
        col->addWidget(label, 0, Qt::AlignHCenter);
    } else if (m_loadError) {
        auto* icon = new QLabel;
        icon->setPixmap(Icons::pixmap("error_outline", 36, QColor(0xE5, 0x73, 0x73)));
        col->addWidget(icon, 0, Qt::AlignHCenter);
        col->addSpacing(8);
        auto* label = textLabel(qs(*m_loadError), Fonts::ui(15), QColor(0xE5, 0x73, 0x73));
        label->setObjectName("loadErrorText");
        col->addWidget(label, 0, Qt::AlignHCenter);
        col->addSpacing(12);
        auto* retry = new entry::BoxButton(qs(tx.retryButton), Fonts::ui(15));
        retry->setObjectName("retryButton");
        connect(retry, &QAbstractButton::clicked, this, [this] {
            // The spinner is shown before the retried load starts.
            m_isLoading = true;
            m_loadError.reset();
            rebuild();
            async::detach(preloadResources());
        });
        col->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        QFont font = Fonts::ui(textSize, QFont::DemiBold);
        auto* newGame = new entry::BoxButton(qs(tx.newCampaignButton), font);
        newGame->setObjectName("newCampaignButton");
        newGame->letterSpacing = 8;
        newGame->borderColor = withOpacity(palette::gold, 0.4);
        newGame->setProperty("baseOpacity", 1.0);
        newGame->setMinimumWidth(m_narrow ? 220 : 280);
        newGame->opacity = m_pulse;
        connect(newGame, &QAbstractButton::clicked, this, [this] { async::detach(startNewGame()); });
        col->addWidget(newGame, 0, Qt::AlignHCenter);
        col->addSpacing(24);
        // Without saves, Continue is dimmer, shows an arrow cursor, is disabled and gets no click
        // handler. It still pulses, because baseOpacity is set for both branches.
        auto* cont = new entry::BoxButton(qs(m_hasSaves ? tx.continueButton : tx.continueButtonNoSaves), font);
        cont->setObjectName("continueButton");
        cont->letterSpacing = 8;
        cont->setMinimumWidth(m_narrow ? 220 : 280);
        if (m_hasSaves) {
            cont->textColor = withOpacity(palette::gold, 0.7);
            cont->borderColor = withOpacity(palette::gold, 0.3);
            connect(cont, &QAbstractButton::clicked, this, [this] { async::detach(loadSavedGame()); });
        } else {
            cont->textColor = withOpacity(palette::gold, 0.2);
            cont->borderColor = withOpacity(palette::gold, 0.1);
            cont->setCursor(Qt::ArrowCursor);
            cont->setEnabled(false);
        }
        cont->setProperty("baseOpacity", 1.0);
        cont->opacity = m_pulse;
        col->addWidget(cont, 0, Qt::AlignHCenter);
    }
    col->addStretch(2);
    // The title has no layout of its own, so the column's geometry is set here by hand and again
    // in resizeEvent.
    m_center->setGeometry(rect());
    m_center->show();
    // The label is refreshed here so it follows a locale chosen from the menu. The cast is needed
    // because m_language is held as a QWidget*.
    static_cast<QAbstractButton*>(m_language)->setText(LanguageMenu::languageName(LocaleSettings::currentLocale()));
    layoutOverlays();
}

// The language button goes 12 px from the right edge and 8 px from the top; the version line goes
// to the bottom-right corner. Both are raised because rebuild() creates the column after them,
// which stacks it above them. The menu is raised last so it stays topmost.
void TitleScreen::layoutOverlays() {
    m_language->resize(m_language->sizeHint());
    m_language->move(width() - 12 - m_language->width(), 8);
    m_language->raise();
    QPalette pal = m_version->palette();
    pal.setColor(QPalette::WindowText, withOpacity(palette::mutedText, 0.3));
    m_version->setPalette(pal);
    m_version->adjustSize();
    m_version->move(width() - 12 - m_version->width(), height() - 8 - m_version->height());
    m_version->raise();
    if (m_menu) m_menu->raise();
}

void TitleScreen::resizeEvent(QResizeEvent*) {
    // A rebuild happens only when the width crosses 600. Going from 800 to 590 rebuilds; going
    // from 800 to 700 just resizes the column.
    if ((width() < 600) != m_narrow) {
        rebuild();
    } else if (m_center) {
        m_center->setGeometry(rect());
    }
    layoutOverlays();
}

void TitleScreen::changeEvent(QEvent* e) {
    // The column's texts come from t() at build time, so a language change needs a rebuild.
    if (e->type() == QEvent::LanguageChange) rebuild();
    if (e->type() == QEvent::ParentChange) {
        // Continue is re-checked whenever the title becomes the top route again.
        Navigator* nav = Navigator::of(this);
        // Each new navigator gets one connection. When the title becomes the top route again, for
        // example on returning from a game, Continue can become enabled.
        if (nav && nav != m_watchedNavigator) {
            m_watchedNavigator = nav;
            connect(nav, &Navigator::routesChanged, this, [this] {
                Navigator* n = Navigator::of(this);
                if (n && n->isTopRoute(this)) async::detach(checkSaves());
            });
        }
    }
    QWidget::changeEvent(e);
}

void TitleScreen::hideEvent(QHideEvent* e) {
    // The chapter screen's pictures are dropped while no entry page shows: made ready again when the
    // title shows once more.
    m_prewarmStarted = false;
    QWidget::hideEvent(e);
}

void TitleScreen::paintEvent(QPaintEvent*) {
    if (!m_prewarmStarted) {
        m_prewarmStarted = true;
        // Once this frame is out: the first "New Campaign" then finds its pictures decoded.
        QTimer::singleShot(0, this, [this] { async::detach(prewarmChapterScreen()); });
    }
    QPainter p(this);
    p.fillRect(rect(), palette::pageBackground);
    const QPixmap mini = entry::assetPixmap(kTitleBackground);
    if (!mini.isNull()) {
        // The picture is scaled to cover the whole screen and centred, cropping the overflow. A
        // 1000×500 picture on 800×600 becomes 1200×600 and is drawn at x = -200.
        const QSize s = mini.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), mini);
    }
    // A 0.92 wash of the page colour darkens the map. The radial shade then goes from clear at the
    // centre to 0.45 at 0.9 times the longer side, darkening the edges.
    p.fillRect(rect(), withOpacity(palette::pageBackground, 0.92));
    QRadialGradient shade(rect().center(), 0.9 * std::max(width(), height()));
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, withOpacity(palette::pageBackground, 0.45));
    p.fillRect(rect(), shade);
}

}  // namespace th
