/*
 * Shows the chapter-choice page: a scroll area holding a title and a two-column grid of chapter
 * cards built from DataService's scenario chapters, with back and music buttons floating over it.
 * rebuildContent replaces the scrolled content whole on load, failure, retry, width change and
 * language change, choosing a loading, error, empty or card view from m_isLoading, m_errorMessage
 * and m_chapters. The prelude music starts after the first paint through the page's own
 * AudioManager. Choosing a card pauses that music and pushes the faction page, and the music
 * resumes when the route returns without a game having started. Card and portrait sizes come from
 * tierLayout, which maps the width to a layout tier.
 */
#include "screens/chapter_select_screen.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "audio/audio_manager.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "pack/data_service.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/entry_widgets.hpp"
#include "widgets/scroll_style.hpp"
#include "screens/faction_select_screen.hpp"
#include "utils/app_logger.hpp"

namespace th {

using entry::qs;
using entry::EntryCard;
using entry::textLabel;

namespace {

// Turns a possibly null C string from the leader tables into an optional, so a missing traditional
// or Japanese form reaches localizedName as no value.
std::optional<std::string> opt(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

/// A leader's round portrait with the faction's name under it; a person icon when the picture is missing.
QWidget* leaderPortrait(const ChapterLeader& leader, int size) {
    // The picture path uses the simplified name, while the caption uses the form localizedName
    // picks from the three names.
    const QString name = qs(localizedName(leader.faction, opt(leader.factionTrad), opt(leader.factionJa)));
    // Caption size follows the portrait but is at least 8: a size of 42 gives lround(10.08) = 10,
    // and a size of 26 gives 6, which is raised to 8.
    auto* portrait = new dialog_kit::Portrait(
        nullptr, std::string("assets/officers/") + leader.faction + ".png",
        {.size = size,
         .margin = 0,
         .ground = QColor(0x3D, 0x24, 0x15),
         .frame = withOpacity(palette::gold, 0.5),
         .frameWidth = 1,
         .iconColor = withOpacity(palette::gold, 0.6),
         .iconScale = 0.5,
         .caption = name,
         .captionFont = Fonts::ui(std::max(8, static_cast<int>(std::lround(size * 0.24))))});
    portrait->setToolTip(name);
    portrait->setObjectName("portrait");
    return portrait;
}

/// The "+k" item after the portraits shown.
class MoreItem : public QWidget {
public:
    MoreItem(int more, int size) : m_text(QString("+%1").arg(more)), m_size(size) {
        setObjectName("morePortraits");
        // The widget is eight pixels wider than the circle; paintEvent centres the circle
        // horizontally, so with size 36 the circle starts at x = 4.
        setFixedSize(size + 8, size);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle((width() - m_size) / 2.0, 0, m_size, m_size);
        p.setBrush(withOpacity(palette::gold, 0.1));
        p.setPen(QPen(withOpacity(palette::gold, 0.3), 1));
        p.drawEllipse(circle);
        // Text is a third of the diameter and at least 9: a size of 42 gives 14, and a size of 26
        // gives 8, which is raised to 9.
        p.setFont(Fonts::ui(std::max(9, m_size / 3), QFont::Bold));
        p.setPen(palette::gold);
        p.drawText(circle, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    int m_size;
};

/// The gold-rimmed disc with a card's numeral.
class NumeralDisc : public QWidget {
public:
    NumeralDisc(QString text, int size) : m_text(std::move(text)) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by one pixel so that the 1.5-wide pen is not clipped at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setBrush(withOpacity(palette::gold, 0.12));
        p.setPen(QPen(palette::gold, 1.5));
        p.drawEllipse(r);
        // Labels longer than two characters, such as "III" or "VIII", get a quarter of the height,
        // and shorter ones get two fifths: a 42 disc gives 10 for "VIII" and 16 for "IV".
        QFont f = Fonts::ui(m_text.size() > 2 ? height() / 4 : height() * 2 / 5, QFont::Bold);
        p.setFont(f);
        p.setPen(palette::gold);
        p.drawText(r, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

/// A chip with an icon and a count text.
QWidget* statChip(const QString& icon, const QString& text) {
    auto* chip = new QWidget;
    chip->setObjectName("statChip");
    chip->setStyleSheet("#statChip { background: rgba(212,165,116,20); border: 1px solid rgba(212,165,116,51);"
                        " border-radius: 10px; }");
    // As tall as its text, whatever room the card's column leaves.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(Icons::pixmap(icon, 14, withOpacity(palette::gold, 0.8)));
    row->addWidget(iconLabel);
    row->addWidget(textLabel(text, Fonts::ui(12), palette::mutedText));
    return chip;
}

}  // namespace

// ---- Tables ----

const std::vector<ChapterLeader>& ScenarioSelectionPage::leadersOf(int chapter) {
    // Each entry holds the simplified, traditional and Japanese name; nullptr marks a missing
    // form, which opt passes on as no value.
    static const ChapterLeader caoCao{"曹操", nullptr, nullptr}, yuanShao{"袁绍", "袁紹", nullptr},
        liuZhang{"刘璋", "劉璋", nullptr}, liuBiao{"刘表", "劉表", nullptr}, sunCe{"孙策", "孫策", nullptr},
        yuanShu{"袁术", "袁術", nullptr}, maTeng{"马腾", "馬騰", nullptr}, lvBu{"吕布", "呂布", nullptr},
        liuXun{"刘勋", "劉勳", nullptr}, liuBei{"刘备", "劉備", nullptr}, zhangLu{"张鲁", "張魯", nullptr},
        gongsunZan{"公孙瓒", "公孫瓚", nullptr}, liuYao{"刘繇", "劉繇", nullptr}, liuDu{"刘度", nullptr, nullptr},
        jinXuan{"金旋", nullptr, nullptr}, wangLang{"王朗", nullptr, nullptr}, hanXuan{"韩玄", "韓玄", nullptr},
        kongRong{"孔融", nullptr, nullptr}, yanBaihu{"严白虎", "嚴白虎", "厳白虎"}, guoSi{"郭汜", nullptr, nullptr},
        liJue{"李傕", nullptr, nullptr}, zhangXiu{"张绣", "張繡", nullptr}, sunQuan{"孙权", "孫權", "孫権"},
        mengHuo{"孟获", "孟獲", nullptr}, liuQi{"刘琦", "劉琦", nullptr}, caoPi{"曹丕", nullptr, nullptr},
        liuShan{"刘禅", "劉禪", nullptr};
    // Lists are in display order; buildCard shows only the first few and counts the rest in a
    // MoreItem, so chapter 1's 22 leaders with six shown give "+16".
    static const std::vector<ChapterLeader> ch1{caoCao, yuanShao, liuZhang, liuBiao, sunCe,    yuanShu, maTeng, lvBu,
                                                liuXun, liuBei,   zhangLu,  gongsunZan, liuYao, liuDu,  jinXuan,
                                                wangLang, hanXuan, kongRong, yanBaihu, guoSi, liJue, zhangXiu};
    static const std::vector<ChapterLeader> ch2{caoCao, sunQuan, maTeng, liuZhang, liuBei, zhangLu,
                                                hanXuan, liuDu,  jinXuan, mengHuo, liuQi};
    static const std::vector<ChapterLeader> ch3{caoCao, sunQuan, liuBei, liuZhang, zhangLu, mengHuo};
    static const std::vector<ChapterLeader> ch4{caoPi, sunQuan, liuShan, mengHuo};
    static const std::vector<ChapterLeader> none;
    // Chapters other than 1 to 4 get the empty list, so their cards show no portraits and no "+k"
    // item.
    switch (chapter) {
        case 1: return ch1;
        case 2: return ch2;
        case 3: return ch3;
        case 4: return ch4;
        default: return none;
    }
}

// position is the card's index from 0, not the chapter number. Indexes 0 to 9 get a locale
// numeral; any other index falls back to the decimal position + 1, so 10 gives "11".
std::string ScenarioSelectionPage::chapterLabel(int position) {
    static const char* const zhCn[] = {"壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾"};
    static const char* const zhTw[] = {"壹", "貳", "叄", "肆", "伍", "陸", "柒", "捌", "玖", "拾"};
    static const char* const ja[] = {"壱", "弐", "参", "肆", "伍", "陸", "漆", "捌", "玖", "拾"};
    static const char* const en[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
    if (position < 0 || position > 9) return std::to_string(position + 1);
    // zhCn breaks out of the switch to the simplified table, and so would any enumerator not
    // handled here.
    switch (LocaleSettings::currentLocale()) {
        case AppLocale::zhTw: return zhTw[position];
        case AppLocale::ja: return ja[position];
        case AppLocale::en: return en[position];
        case AppLocale::zhCn: break;
    }
    return zhCn[position];
}

// Stories come from the translation table by chapter number, so a chapter past 4 gets an empty
// story row.
std::string ScenarioSelectionPage::storyText(int chapter) {
    const auto& s = t().scenario;
    switch (chapter) {
        case 1: return std::string(s.chapterStory1);
        case 2: return std::string(s.chapterStory2);
        case 3: return std::string(s.chapterStory3);
        case 4: return std::string(s.chapterStory4);
        default: return {};
    }
}

std::string ScenarioSelectionPage::formatEra(const std::string& startDate) {
    // The localized era line gets its "year" placeholder filled with the year that
    // entry::yearOfStartDate reads from the start date.
    return fillText(t().scenario.eraLine, {{"year", entry::yearOfStartDate(startDate)}});
}

ScenarioSelectionPage::TierLayout ScenarioSelectionPage::tierLayout(double available) {
    const LayoutTier tier = layoutTierForWidth(available);
    // A non-finite width (infinity or NaN) is taken as 1100, so the conversion to int below stays
    // defined.
    const int avail = std::isfinite(available) ? static_cast<int>(available) : 1100;
    switch (tier) {
        // At the full width, two 538-wide cards and a 24 gap fill the 1100 maximum exactly (538 *
        // 2 + 24 = 1100).
        case LayoutTier::expanded: return {tier, std::min(avail, 1100), 538, 24, 4, 6, 42, true};
        case LayoutTier::medium: {
            const int w = std::min(avail, 800);
            // The two cards split the width less 64: at 800 each card is 368 wide, and with the 16
            // gap the grid is 752 wide.
            return {tier, w, (w - 64) / 2, 16, 3, 5, 36, false};
        }
        case LayoutTier::compact: break;
    }
    // Clamped at 0, so a zero or negative width gives zero-width cards rather than negative ones;
    // at 700 each card is 333 wide.
    const int w = std::max(0, std::min(avail, 700));
    return {tier, w, std::max(0, (w - 34) / 2), 10, 2, 4, 26, false};
}

// ---- The screen ----

ScenarioSelectionPage::ScenarioSelectionPage(QWidget* parent)
    : QWidget(parent), m_launchBgmOn(AudioManager::bgmEnabled) {
    setObjectName("scenarioSelectionPage");
    entry::keepPageBackgroundWhileShown(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("chapterScroll");
    scroll_style::style(m_scroll, scroll_style::pageBar());
    // A transparent viewport lets the background drawn in paintEvent show behind every content
    // view.
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* back = new entry::RoundIconButton("arrow_back", 40, this);
    back->setObjectName("backButton");
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The route is removed only while this page is on top.
        if (auto* nav = Navigator::of(this); nav && nav->isTopRoute(this)) nav->removeRouteOf(this);
    });
    m_backButton = back;

    auto* bgm = new entry::RoundIconButton(m_launchBgmOn ? "music_note" : "music_off", 40, this);
    bgm->setObjectName("bgmButton");
    connect(bgm, &QAbstractButton::clicked, this, [this] { toggleBgm(); });
    m_bgmButton = bgm;

    // Shows the loading view at once; loadScenarios replaces it when the chapters arrive or
    // loading fails.
    rebuildContent();
    async::detach(loadScenarios());
}

ScenarioSelectionPage::~ScenarioSelectionPage() {
    // Only an AudioManager made by playLaunchBgm needs disposing; if the page closes before its
    // first paint there is none.
    if (m_launchAudio) {
        auto audio = m_launchAudio;
        auto done = audio->dispose();
        done.onDone([audio] {});  // keeps the manager alive until its players are released
    }
}

async::Task<void> ScenarioSelectionPage::loadScenarios() {
    // The page may be destroyed while the load is awaited, so members are touched only after self
    // is checked.
    QPointer<ScenarioSelectionPage> self(this);
    try {
        auto pending = DataService::loadScenarioChapters();
        auto chapters = co_await pending;
        if (!self) co_return;
        m_chapters = chapters;
        m_isLoading = false;
        rebuildContent();
        m_fadeValue = 0;
        // Each step stores its value, so a rebuild during the fade gives the new content an
        // opacity effect at the current value; the end callback drops any effect once the fade is
        // over.
        m_fade.start(800, Curve::easeOut, [this](double v) {
            m_fadeValue = v;
            if (auto* w = m_scroll->widget())
                if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) effect->setOpacity(v);
        }, [this] {
            if (auto* w = m_scroll->widget()) w->setGraphicsEffect(nullptr);
        });
    } catch (const std::exception& e) {
        if (!self) co_return;
        // The exception text fills the "error" placeholder of the translated error line, and the
        // error view then offers a retry.
        m_errorMessage = fillText(t().scenario.errorView, {{"error", e.what()}});
        m_isLoading = false;
        rebuildContent();
    }
}

async::Task<void> ScenarioSelectionPage::playLaunchBgm() {
    QPointer<ScenarioSelectionPage> self(this);
    try {
        auto audio = std::make_shared<AudioManager>();
        // Stored before the first await, so toggleBgm, onScenarioSelected and the destructor can
        // reach the manager while its preload is still pending.
        m_launchAudio = audio;
        auto preload = audio->preloadAll();
        co_await preload;
        if (!self) co_return;
        auto play = audio->playBgm(AudioManager::preludeTrack);
        co_await play;
        // A chapter chosen while the track was starting asked for a pause that found nothing to pause.
        if (self && m_bgmPauseRequested) {
            auto pause = audio->pauseBgm();
            co_await pause;
        }
    } catch (const std::exception& e) {
        // A failure is only logged, and the page works on without music.
        logger().w(std::string("launch music unavailable: ") + e.what());
    }
}

void ScenarioSelectionPage::toggleBgm() {
    m_launchBgmOn = !m_launchBgmOn;
    static_cast<entry::RoundIconButton*>(m_bgmButton)->setIconName(m_launchBgmOn ? "music_note" : "music_off");
    m_bgmButton->setToolTip(qs(m_launchBgmOn ? t().scenario.musicToggleTooltipMusicOn
                                             : t().scenario.musicToggleTooltipMusicOff));
    // With a manager, the choice goes through it, and switching on also resumes the track. Without
    // one, only the shared AudioManager::bgmEnabled flag is set, which is the same flag the
    // constructor reads.
    if (m_launchAudio) {
        if (m_launchBgmOn) {
            async::detach(m_launchAudio->setBgmEnabled(true));
            async::detach(m_launchAudio->resumeBgm());
        } else {
            async::detach(m_launchAudio->setBgmEnabled(false));
        }
    } else {
        AudioManager::bgmEnabled = m_launchBgmOn;
    }
}

// The chapter is taken by value, so the coroutine frame owns its own copy of it.
async::Task<void> ScenarioSelectionPage::onScenarioSelected(ScenarioChapter chapter) {
    if (m_choosing) co_return;  // a second tap while the faction screen is being opened
    Navigator* nav = Navigator::of(this);
    // Nothing happens unless this page is the top route, which also blocks taps after the faction
    // page has been pushed.
    if (!nav || !nav->isTopRoute(this)) co_return;
    QPointer<ScenarioSelectionPage> self(this);
    m_choosing = true;
    // The faction page gets a Scenario built from the chapter's number, title forms and start
    // date.
    Scenario scenario;
    scenario.chapter = chapter.chapter;
    scenario.title = chapter.title;
    scenario.titleTrad = chapter.titleTrad;
    scenario.titleJa = chapter.titleJa;
    scenario.description = chapter.startDate;
    scenario.startDate = chapter.startDate;
    // m_gameStarted is set only by the faction page's callback. m_bgmPauseRequested lets
    // playLaunchBgm pause a track that was still starting when this pause was sent.
    m_gameStarted = false;
    m_bgmPauseRequested = true;
    if (m_launchAudio) async::detach(m_launchAudio->pauseBgm());
    auto* page = new FactionSelectionPage(scenario, [self] {
        if (self) self->m_gameStarted = true;
    });
    auto route = nav->push(page);
    // The guard is cleared once push has returned; from then on, the isTopRoute check keeps
    // further taps out.
    m_choosing = false;
    co_await route;
    if (!self) co_return;
    // Back on this page without a started game, the pause request is withdrawn and the prelude
    // goes on.
    if (!m_gameStarted) {
        m_bgmPauseRequested = false;
        if (m_launchAudio) async::detach(m_launchAudio->resumeBgm());
    }
}

void ScenarioSelectionPage::paintEvent(QPaintEvent*) {
    // Queued only on the first paint, so the music starts once per page.
    if (!m_launchBgmQueued) {
        m_launchBgmQueued = true;
        // The players are made once the screen is out: a first start of the media backend takes a while.
        QTimer::singleShot(0, this, [this] { async::detach(playLaunchBgm()); });
    }
    QPainter p(this);
    entry::paintPageBackground(p, rect());
}

void ScenarioSelectionPage::resizeEvent(QResizeEvent*) {
    m_scroll->setGeometry(rect());
    m_backButton->move(16, 16);
    m_bgmButton->move(width() - 16 - m_bgmButton->width(), 16);
    // Cards are sized from the width, so the content is rebuilt only when the width differs from
    // the last build.
    if (width() != m_builtWidth) rebuildContent();
}

void ScenarioSelectionPage::changeEvent(QEvent* e) {
    // Rebuilds the content so every text is read again from t() in the new language.
    if (e->type() == QEvent::LanguageChange) rebuildContent();
    QWidget::changeEvent(e);
}

void ScenarioSelectionPage::rebuildContent() {
    // Records the width that resizeEvent compares against.
    m_builtWidth = width();
    m_bgmButton->setToolTip(qs(m_launchBgmOn ? t().scenario.musicToggleTooltipMusicOn
                                             : t().scenario.musicToggleTooltipMusicOff));
    // The loading view comes first, then the error view, then the empty view for missing or zero
    // chapters, and otherwise the cards.
    QWidget* content = nullptr;
    if (m_isLoading) {
        content = entry::makeLoadingView(qs(t().scenario.loadingView));
    } else if (m_errorMessage) {
        // Retry goes back to the loading view and starts a fresh load.
        content = entry::makeErrorView(qs(*m_errorMessage), qs(t().scenario.errorViewButton), [this] {
            m_isLoading = true;
            m_errorMessage.reset();
            rebuildContent();
            async::detach(loadScenarios());
        });
    } else if (!m_chapters || m_chapters->empty()) {
        content = entry::makeEmptyView(qs(t().scenario.emptyView));
    } else {
        content = buildChapterLayout(tierLayout(width()));
        if (m_fade.isRunning()) {
            auto* effect = new QGraphicsOpacityEffect(content);
            effect->setOpacity(m_fadeValue);
            content->setGraphicsEffect(effect);
        }
    }
    content->setAutoFillBackground(false);
    // The old content is deleted later because this call can run inside one of its own handlers,
    // such as the retry button's click.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old) old->deleteLater();
}

QWidget* ScenarioSelectionPage::buildChapterLayout(const TierLayout& layout) {
    auto* page = new QWidget;
    page->setObjectName("chapterLayout");
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 64, 0, 24);
    // Stretches above and below the content keep it vertically centred when the viewport is taller
    // than the content.
    outer->addStretch(1);

    // Title size by tier: 44 expanded, 38 medium and 32 compact; the gradient rule under it is
    // three times that wide.
    const int titleSize = layout.tier == LayoutTier::expanded ? 44 : layout.tier == LayoutTier::medium ? 38 : 32;
    QFont titleFont = Fonts::ui(titleSize, QFont::Black);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    auto* title = textLabel(qs(t().scenario.largeTitle), titleFont, palette::gold);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);
    auto* rule = new QWidget;
    rule->setFixedSize(titleSize * 3, 1);
    rule->setStyleSheet("background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 rgba(212,165,116,0),"
                        " stop:0.5 rgba(212,165,116,200), stop:1 rgba(212,165,116,0));");
    outer->addSpacing(8);
    outer->addWidget(rule, 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    QFont subFont = Fonts::ui(15);
    subFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    auto* sub = textLabel(qs(t().scenario.lineUnderTheTitle), subFont, palette::mutedText);
    sub->setAlignment(Qt::AlignCenter);
    outer->addWidget(sub);
    outer->addSpacing(layout.tier == LayoutTier::compact ? 16 : 28);

    auto* gridHolder = new QWidget;
    // The grid holder is exactly two cards plus one gap wide, and it is centred in the page.
    gridHolder->setFixedWidth(layout.cardWidth * 2 + layout.gap);
    auto* grid = new QGridLayout(gridHolder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(layout.gap);
    grid->setVerticalSpacing(layout.gap);
    // Cards fill rows of two: with 5 chapters, cards 0 to 4 go to rows 0, 0, 1, 1 and 2.
    for (int i = 0; i < static_cast<int>(m_chapters->size()); ++i)
        grid->addWidget(buildCard((*m_chapters)[i], i, layout), i / 2, i % 2);
    // A last odd card stays centred as in a wrapping row.
    if (m_chapters->size() % 2 == 1) {
        // With 5 chapters, the last card sits at row (5 - 1) / 2 = 2, column 0, and is re-added
        // spanning both columns, centred.
        auto* last = grid->itemAtPosition(static_cast<int>(m_chapters->size() - 1) / 2, 0)->widget();
        grid->removeWidget(last);
        grid->addWidget(last, static_cast<int>(m_chapters->size() - 1) / 2, 0, 1, 2, Qt::AlignHCenter | Qt::AlignTop);
    }
    outer->addWidget(gridHolder, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

QWidget* ScenarioSelectionPage::buildCard(const ScenarioChapter& chapter, int position, const TierLayout& layout) {
    auto* card = new EntryCard;
    card->setObjectName(QString("chapterCard%1").arg(position));
    card->setFixedWidth(layout.cardWidth);
    const bool compact = layout.tier == LayoutTier::compact;
    auto* col = new QVBoxLayout(card);
    const int pad = compact ? 12 : 18;
    col->setContentsMargins(pad + 4, pad + 2, pad + 4, pad + 2);
    col->setSpacing(compact ? 6 : 10);

    // Header: numeral, title and era, chevron.
    auto* header = new QHBoxLayout;
    header->setSpacing(compact ? 8 : 12);
    // The numeral comes from the card's position, not its chapter number.
    header->addWidget(new NumeralDisc(qs(chapterLabel(position)), compact ? 32 : 42), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The title is elided to one line.
    auto* titleText = new entry::ElidedText(qs(localizedName(chapter.title, chapter.titleTrad, chapter.titleJa)),
                                            Fonts::ui(compact ? 15 : 18, QFont::Bold), QColor(0xF0, 0xD9, 0xB5), 1);
    titleText->setObjectName("chapterTitle");
    titles->addWidget(titleText);
    titles->addWidget(textLabel(qs(formatEra(chapter.startDate)), Fonts::ui(12), withOpacity(palette::gold, 0.8)));
    header->addLayout(titles, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(Icons::pixmap("chevron_right", 22, withOpacity(palette::gold, 0.6)));
    header->addWidget(chevron, 0, Qt::AlignVCenter);
    col->addLayout(header);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet("background: rgba(212,165,116,60);");
    col->addWidget(divider);

    auto* story = new entry::ElidedText(qs(storyText(chapter.chapter)), Fonts::ui(compact ? 12 : 13),
                                        palette::mutedText, layout.storyRows);
    story->setObjectName("storyText");
    col->addWidget(story);

    auto* portraits = new QHBoxLayout;
    portraits->setSpacing(compact ? 0 : 2);
    const auto& leaders = leadersOf(chapter.chapter);
    // Shows at most the tier's portrait count: chapter 2's 11 leaders at four portraits give four
    // portraits and "+7".
    const int n = std::min<int>(static_cast<int>(leaders.size()), layout.portraits);
    for (int i = 0; i < n; ++i) portraits->addWidget(leaderPortrait(leaders[i], layout.portraitSize), 0, Qt::AlignTop);
    if (static_cast<int>(leaders.size()) > n)
        portraits->addWidget(new MoreItem(static_cast<int>(leaders.size()) - n, layout.portraitSize), 0, Qt::AlignTop);
    portraits->addStretch(1);
    auto* portraitHolder = new QWidget;
    portraitHolder->setObjectName("portraitRow");
    // The minimum height keeps a card's portrait row as tall as a portrait even when the chapter
    // has no leaders.
    portraitHolder->setMinimumHeight(layout.portraitSize);
    portraits->setContentsMargins(0, 0, 0, 0);
    portraitHolder->setLayout(portraits);
    col->addWidget(portraitHolder);

    if (layout.stats) {
        auto* stats = new QHBoxLayout;
        stats->setSpacing(8);
        stats->addWidget(statChip("flag", qs(fillText(t().scenario.factionChip,
                                                     {{"count", std::to_string(chapter.factions.size())}}))));
        // The singular city text is used for exactly one city.
        const auto& cityChip = chapter.cities.size() == 1 ? t().scenario.cityChipOne : t().scenario.cityChip;
        stats->addWidget(statChip("location_city",
                                  qs(fillText(cityChip, {{"count", std::to_string(chapter.cities.size())}}))));
        stats->addStretch(1);
        col->addLayout(stats);
    }

    QPointer<ScenarioSelectionPage> self(this);
    // The handler captures a copy of the chapter and a guarded page pointer, so a tap after the
    // page is gone does nothing.
    card->onTap = [self, chapter] {
        if (self) async::detach(self->onScenarioSelected(chapter));
    };
    return card;
}

}  // namespace th
