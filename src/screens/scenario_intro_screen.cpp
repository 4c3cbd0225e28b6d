/*
 * Plays a chapter's opening: an illustration fills one side and the chapter label, title, year and
 * paragraphs scroll up from below the text area, ending with the main map page replacing this
 * route. The scroll is planned once, when the route is in and both the text area and the content
 * have a height; it can be cut short by the Skip button or a left click anywhere. Layout keeps the
 * pieces in place on resize and rebuilds the text when the language changes.
 */
#include "screens/scenario_intro_screen.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "audio/audio_manager.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "widgets/entry_widgets.hpp"
#include "screens/game_start.hpp"
#include "theme/style.hpp"

namespace th {

using entry::qs;
using entry::textLabel;

namespace {

/// The Skip button: text and icon on a dark box with a gold border.
class SkipButton : public QAbstractButton {
public:
    explicit SkipButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("skipButton");
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        // The width matches the painted parts: 16 pixels before the text, 4 between text and the
        // 18-pixel icon, leaving 2 after the icon, so a text 60 wide gives a 100 by 32 button.
        return {QFontMetrics(Fonts::ui(13)).horizontalAdvance(text()) + 16 + 18 + 6, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 0, 0, 128));
        p.setPen(QPen(withOpacity(palette::gold, 0.4), 1));
        // Inset by half a pixel so the 1-pixel border falls on whole pixels; a radius of 16 on a
        // 32-pixel height rounds each end fully.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const QColor c = withOpacity(palette::gold, 0.8);
        p.setFont(Fonts::ui(13));
        p.setPen(c);
        const int textWidth = QFontMetrics(Fonts::ui(13)).horizontalAdvance(text());
        p.drawText(QRect(16, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        Icons::paint(p, QRectF(16 + textWidth + 4, (height() - 18) / 2.0, 18, 18), "skip_next", c, 18);
    }
};

/// The text area: black, clipping the chronicle that moves inside it.
class TextArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

/// A 1-pixel gold line fading out to the right.
class FadingLine : public QWidget {
public:
    FadingLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, withOpacity(palette::gold, 0.6));
        g.setColorAt(1, withOpacity(palette::gold, 0));
        p.fillRect(rect(), g);
    }
};

}  // namespace

// ---- Texts and plan ----

std::string SituationIntroPage::chapterText(int chapter) {
    const auto& s = t().situationIntro;
    switch (chapter) {
        case 2: return std::string(s.chapterText2);
        case 3: return std::string(s.chapterText3);
        case 4: return std::string(s.chapterText4);
        // Any chapter other than 2, 3 or 4, including 0 or one above 4, gets the first chapter's
        // text.
        default: return std::string(s.chapterText1);
    }
}

std::vector<std::string> SituationIntroPage::paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits on blank lines and drops pieces that are only whitespace: "a\n\nb" gives "a" and "b";
    // an empty text or a trailing "\n\n" adds no empty paragraph, and the loop stops once no
    // further separator is found.
    while (start <= text.size()) {
        const auto end = text.find("\n\n", start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return out;
}

std::string SituationIntroPage::chapterNumLabel(int chapter) {
    static const char* const numerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    // Chapters 1 to 10 take a numeral from the table; any other value, such as 0 or 11, falls back
    // to its decimal digits.
    if (chapter >= 1 && chapter <= 10) return numerals[chapter - 1];
    return std::to_string(chapter);
}

std::string SituationIntroPage::yearLabel(const std::string& startDate) { return entry::yearOfStartDate(startDate); }

std::string SituationIntroPage::illustrationPath(int chapter) {
    // Chapter 3 gives "assets/images/intro_ch3.jpg"; a missing file is handled when painting.
    return "assets/images/intro_ch" + std::to_string(chapter) + ".jpg";
}

// The content ends centred when it is shorter than the area and with its top at 0 when taller, and
// travels at 55 pixels a second from the area's bottom edge. For an area of 600 and content of 400
// the end is 100 and the time 500 / 55 s, about 9091 ms; for content of 900 the end is 0 and the
// time about 10909 ms.
SituationIntroPage::ScrollPlan SituationIntroPage::planScroll(double area, double content) {
    const double end = std::clamp((area - content) / 2, 0.0, area);
    return {end, static_cast<int>(std::lround((area - end) / 55.0 * 1000.0))};
}

// ---- The screen ----

SituationIntroPage::SituationIntroPage(Scenario scenario, std::shared_ptr<GameState> gameState, QWidget* parent)
    : QWidget(parent), m_scenario(std::move(scenario)), m_gameState(std::move(gameState)) {
    setObjectName("situationIntroPage");
    setCursor(Qt::PointingHandCursor);
    m_picture = entry::assetPixmap(illustrationPath(m_scenario.chapter));
    m_textArea = new TextArea(this);
    m_textArea->setObjectName("textArea");
    buildTextContent();
    auto* skip = new SkipButton(this);
    skip->setText(qs(t().situationIntro.skipButton));
    connect(skip, &QAbstractButton::clicked, this, [this] { skipIntro(); });
    m_skipButton = skip;
    tryPlayBgm();
    m_backgroundPause.start();
}

SituationIntroPage::~SituationIntroPage() = default;

void SituationIntroPage::tryPlayBgm() {
    try {
        if (auto audio = registeredAudioManager()) async::detach(audio->playBgm(AudioManager::preludeTrack));
    } catch (...) {
        // The introduction runs without changing the music.
    }
}

void SituationIntroPage::buildTextContent() {
    // Removes the previous content, if any, so a rebuild after a language change replaces the text
    // instead of stacking a second copy.
    delete m_content;
    m_content = new QWidget(m_textArea);
    m_content->setObjectName("textContent");
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(32, 24, 32, 24);
    col->setSpacing(0);

    QFont labelFont = Fonts::ui(13);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    col->addWidget(textLabel(qs(fillText(t().situationIntro.chapterLabel,
                                         {{"value", chapterNumLabel(m_scenario.chapter)}})),
                             labelFont, withOpacity(palette::gold, 0.7)));
    col->addSpacing(8);
    QFont titleFont = Fonts::ui(28, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    auto* title = textLabel(qs(localizedName(m_scenario.title, m_scenario.titleTrad, m_scenario.titleJa)), titleFont,
                            palette::lightText);
    title->setWordWrap(true);
    title->setObjectName("introTitle");
    col->addWidget(title);
    col->addSpacing(10);
    auto* yearRow = new QHBoxLayout;
    yearRow->setSpacing(8);
    auto* bar = new QWidget;
    bar->setFixedSize(3, 16);
    bar->setStyleSheet("background: #D4A574;");
    yearRow->addWidget(bar);
    yearRow->addWidget(textLabel(qs(fillText(t().scenario.yearLine, {{"value", yearLabel(m_scenario.startDate)}})),
                                 Fonts::ui(14), withOpacity(palette::gold, 0.85)));
    yearRow->addStretch(1);
    col->addLayout(yearRow);
    col->addSpacing(20);
    col->addWidget(new FadingLine);
    col->addSpacing(28);
    for (const std::string& paragraph : paragraphs(chapterText(m_scenario.chapter))) {
        auto* label = new QLabel;
        label->setObjectName("paragraph");
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
        label->setFont(Fonts::ui(15));
        // The paragraph is HTML-escaped before it goes into the rich-text wrapper, so characters
        // such as < in the chapter text show as written.
        label->setText(QString("<p style=\"line-height:190%; color:#BCA58A;\">%1</p>").arg(qs(paragraph).toHtmlEscaped()));
        col->addWidget(label);
        col->addSpacing(20);
    }
    col->addSpacing(24);
    // Labels let mouse events pass, so a click on the text still reaches the page and skips the
    // intro.
    for (QLabel* label : m_content->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_content->show();
}

void SituationIntroPage::layoutParts() {
    const int w = width();
    const int h = height();
    // The narrow layout needs both the compact tier and a window at least as tall as it is wide; a
    // compact landscape window keeps the side-by-side layout.
    m_narrow = layoutTierForWidth(w) == LayoutTier::compact && h >= w;
    QRect textRect;
    if (m_narrow) {
        // Narrow: the illustration takes the top two fifths of the height. Wide: it takes the left
        // two sevenths of the width; for a 700-wide window that is 200, leaving 500 for the text.
        const int top = h * 2 / 5;
        m_illustrationRect = QRect(0, 0, w, top);
        textRect = QRect(0, top, w, h - top);
    } else {
        const int left = w * 2 / 7;
        m_illustrationRect = QRect(0, 0, left, h);
        textRect = QRect(left, 0, w - left, h);
    }
    m_textArea->setGeometry(textRect);
    // Content is capped at 860 wide and centred horizontally by `applyOffset`; its height is
    // measured at that width so wrapped lines are counted.
    const int contentWidth = std::min(textRect.width(), 860);
    const int contentHeight = m_content->layout()->hasHeightForWidth()
                                  ? m_content->layout()->heightForWidth(contentWidth)
                                  : m_content->sizeHint().height();
    m_content->resize(contentWidth, contentHeight);
    applyOffset();
    m_skipButton->resize(m_skipButton->sizeHint());
    m_skipButton->move(w - 24 - m_skipButton->width(), h - 28 - m_skipButton->height());
    m_skipButton->raise();
    // The heights are reported after the content is placed; the first time both are known, and the
    // route is in, they start the scroll.
    onTextAreaHeight(textRect.height());
    onContentHeight(contentHeight);
}

double SituationIntroPage::textOffset() const {
    // Before the scroll starts, the content sits just below the visible area, so nothing shows
    // yet.
    if (!m_animStarted) return m_textArea->height();
    // While running, or once navigation has begun, the offset follows the animation's value;
    // otherwise it rests at the planned end.
    const double v = m_scroll.isRunning() || m_navigated ? m_scroll.value() : 1.0;
    return m_scrollFrom + (m_scrollTo - m_scrollFrom) * v;
}

void SituationIntroPage::applyOffset() {
    const int x = (m_textArea->width() - m_content->width()) / 2;
    m_content->move(x, static_cast<int>(std::lround(textOffset())));
}

void SituationIntroPage::onTextAreaHeight(double height) {
    if (height == m_textAreaHeight) return;
    m_textAreaHeight = height;
    initAnim();
}

void SituationIntroPage::onContentHeight(double height) {
    if (height == m_contentHeight) return;
    m_contentHeight = height;
    initAnim();
}

void SituationIntroPage::onRouteIn() {
    if (m_in) return;
    m_in = true;
    initAnim();
}

void SituationIntroPage::initAnim() {
    // The scroll is timed from when the player could first read it.
    if (!m_in || m_animStarted || m_textAreaHeight <= 0 || m_contentHeight <= 0) return;
    m_animStarted = true;
    const ScrollPlan plan = planScroll(m_textAreaHeight, m_contentHeight);
    m_scrollFrom = m_textAreaHeight;
    m_scrollTo = plan.endOffset;
    QPointer<SituationIntroPage> self(this);
    // The callbacks hold a guarded pointer, so a frame or the finish arriving after the page is
    // gone does nothing; reaching the end goes on to the game.
    m_scroll.start(plan.durationMs, Curve::easeOut, [self](double) {
        if (self) self->applyOffset();
    }, [self] {
        if (self) self->navigateToGame();
    });
}

void SituationIntroPage::skipIntro() {
    if (m_navigated) return;
    m_scroll.stop();
    navigateToGame();
}

void SituationIntroPage::navigateToGame() {
    // Before it is in, its start may still be taken back: going on would leave that start half-made.
    if (m_navigated || !m_in) return;
    Navigator* nav = Navigator::of(this);
    if (!nav || !nav->isTopRoute(this)) return;
    m_navigated = true;
    // Replacing rather than pushing leaves no way back to the introduction from the map.
    async::detach(nav->replace(makeMainMapPage(m_gameState)));
}

void SituationIntroPage::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) skipIntro();
}

void SituationIntroPage::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        // The content is rebuilt, the button text reset, and the layout rerun so the new text is
        // measured and placed at the current scroll offset.
        buildTextContent();
        static_cast<QAbstractButton*>(m_skipButton)->setText(qs(t().situationIntro.skipButton));
        layoutParts();
    }
    QWidget::changeEvent(e);
}

void SituationIntroPage::resizeEvent(QResizeEvent*) { layoutParts(); }

void SituationIntroPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    const QRect box = m_illustrationRect;
    // Nothing but black is drawn before the first layout sets the illustration box.
    if (box.isEmpty()) return;
    p.save();
    p.setClipRect(box);
    // Without a picture, the scenario title stands in, drawn faint inside a 12-pixel inset.
    if (m_picture.isNull()) {
        QFont f = Fonts::ui(32, QFont::Bold);
        p.setFont(f);
        p.setPen(withOpacity(palette::gold, 0.3));
        p.drawText(box.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   qs(localizedName(m_scenario.title, m_scenario.titleTrad, m_scenario.titleJa)));
    } else if (m_narrow) {
        // Anchored at its top centre, covering the box.
        const QSize s = m_picture.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect(box.center().x() - s.width() / 2, box.top(), s.width(), s.height()), m_picture);
    } else if (height() <= 500) {
        const QSize s = m_picture.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()),
                     m_picture);
    } else {
        const QRect inner = box.adjusted(12, 24, -12, -24);
        const QSize s = m_picture.size().scaled(inner.size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(inner.center().x() - s.width() / 2 + 1, inner.center().y() - s.height() / 2 + 1, s.width(),
                           s.height()),
                     m_picture);
    }
    // The gradient darkens the picture's edge next to the text: the bottom twentieth in the narrow
    // layout, the right two fifths otherwise.
    if (m_narrow) {
        QLinearGradient g(0, box.top(), 0, box.bottom());
        g.setColorAt(0.95, QColor(0, 0, 0, 0));
        g.setColorAt(1.0, QColor(0, 0, 0, 242));
        p.fillRect(box, g);
    } else {
        QLinearGradient g(box.left(), 0, box.right(), 0);
        g.setColorAt(0.6, QColor(0, 0, 0, 0));
        g.setColorAt(1.0, QColor(0, 0, 0, 115));
        p.fillRect(box, g);
    }
    p.restore();
}

}  // namespace th
