/*
 * Loads, caches and paints the entry screens' pictures, and holds their shared widgets: elided
 * text, spinner, icon and box buttons, tappable cards and the loading, error and empty views.
 * Every picture goes through one path-keyed cache. Prewarm jobs decode pictures on a worker thread
 * and are taken into that cache when they finish, or earlier when a main-thread caller blocks on
 * one that holds the file it wants. The large map background is also kept as one copy scaled to
 * the last page size. It is dropped once no registered page is visible.
 */
#include "screens/entry_widgets.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "async/background.hpp"

#include "app/app_platform.hpp"
#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "app/visible_frames.hpp"
#include "theme/style.hpp"

namespace th::entry {

namespace {

constexpr const char* kPageMap = "assets/images/map_bk.jpg";

// Keyed by absolute file path; a failed read is stored as a null pixmap, so a missing file is not
// read again.
QHash<QString, QPixmap>& pictureCache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

QString assetFile(const std::string& relativePath) {
    return QString::fromStdString((AppPlatform::dataDir() / relativePath).string());
}

/// Safe on any thread.
QImage decodeAsset(const QString& file) {
    // The map picture is far larger than any window: decode it reduced, never whole.
    QImageReader reader(file);
    const QSize full = reader.size();
    // Only pictures wider than 2400 are reduced, keeping their aspect: 4800×3000 reads as
    // 2400×1500, while 2000×3000 reads whole.
    if (full.isValid() && full.width() > 2400) reader.setScaledSize(full.scaled(QSize(2400, 2400), Qt::KeepAspectRatio));
    return reader.read();
}

/// The page background at the last size painted.
struct ScaledPageMap {
    QPixmap picture;
    QSize size;
};
// A single slot, so painting pages of a new size replaces the previous scaled copy instead of
// adding one.
ScaledPageMap& scaledPageMap() {
    static ScaledPageMap scaled;
    return scaled;
}

/// One prewarm under way: its pictures, filled on a worker thread. A picture of it asked for on the main
/// thread meanwhile is waited for, not decoded a second time.
struct PrewarmJob {
    // The files this job decodes; beingDecoded and awaitPrewarmOf match on this list, so a file
    // listed here is never decoded a second time on the main thread.
    QStringList files;
    QSize pageSize;
    bool wantScaled = false;
    QString pageFile;
    // Passed to the worker so it can scale the background without decoding it again; it is never
    // put back into `pictures`.
    QImage cachedPage;  // the page background's picture when it is decoded already
    // Guards `done`, `pictures` and `scaledPage`, which the worker writes and the main thread
    // reads.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    QList<std::pair<QString, QImage>> pictures;
    QImage scaledPage;
};
std::vector<std::shared_ptr<PrewarmJob>>& runningJobs() {
    static std::vector<std::shared_ptr<PrewarmJob>> jobs;
    return jobs;
}
bool beingDecoded(const QString& file) {
    for (const auto& job : runningJobs())
        if (job->files.contains(file)) return true;
    return false;
}

/// Moves a finished prewarm's pictures into the caches; a picture read meanwhile stays as it is.
void adoptPrewarm(const std::shared_ptr<PrewarmJob>& job) {
    auto& jobs = runningJobs();
    // Taken off the running list first, so beingDecoded stops reporting its files and a second
    // adopt of the same job finds it gone.
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    std::lock_guard lock(job->mutex);
    auto& cache = pictureCache();
    for (auto& [file, image] : job->pictures)
        if (!cache.contains(file)) cache.insert(file, image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    job->pictures.clear();
    auto& scaled = scaledPageMap();
    // The scaled copy is only replaced when the last painted size differs from the one the job
    // scaled for.
    if (!job->scaledPage.isNull() && scaled.size != job->pageSize) {
        scaled.picture = QPixmap::fromImage(job->scaledPage);
        scaled.size = job->pageSize;
    }
    // Emptied so the job, still held by the worker's completion callback, no longer keeps the
    // decoded images.
    job->scaledPage = QImage();
}

/// When a running prewarm decodes `file` (or the page background), blocks until it is done and takes
/// its pictures in.
void awaitPrewarmOf(const QString& file) {
    // Copied because adoptPrewarm erases from the running list during this loop.
    const auto jobs = runningJobs();
    for (const auto& job : jobs) {
        if (!job->files.contains(file)) continue;
        {
            std::unique_lock lock(job->mutex);
            // Blocks the calling thread until the worker has published its pictures.
            job->finished.wait(lock, [&] { return job->done; });
        }
        adoptPrewarm(job);
    }
}

/// Decodes the job's pictures on a worker thread; they are taken in when it ends or when one is needed.
void startDecodeJob(const std::shared_ptr<PrewarmJob>& job) {
    runningJobs().push_back(job);
    // The worker fills local lists and publishes them under the lock at the end, so no reader sees
    // a half-filled job.
    auto decoding = async::inBackground<bool>([job] {
        QList<std::pair<QString, QImage>> pictures;
        QImage page, scaledPage;
        // The page background first: it is the largest and the first thing the next screen paints.
        QStringList order = job->files;
        if (!job->pageFile.isEmpty() && order.removeAll(job->pageFile) > 0) order.prepend(job->pageFile);
        for (const QString& file : order) {
            // A background already in the cache is only handed on for scaling, not decoded or
            // stored again.
            if (file == job->pageFile && !job->cachedPage.isNull()) {
                page = job->cachedPage;
                continue;
            }
            QImage image = decodeAsset(file);
            if (file == job->pageFile) page = image;
            pictures.push_back({file, std::move(image)});
        }
        if (job->wantScaled && !page.isNull())
            // The same smoothing as scaling the pixmap on first paint (a raster pixmap scales its image).
            scaledPage = page.scaled(job->pageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        std::lock_guard lock(job->mutex);
        job->pictures = std::move(pictures);
        job->scaledPage = std::move(scaledPage);
        job->done = true;
        job->finished.notify_all();
        return true;
    });
    decoding.onDone([job] {
        // Taken in unless a screen already waited for it.
        const auto& jobs = runningJobs();
        // If awaitPrewarmOf already adopted the job, it is no longer listed and nothing is done
        // twice.
        if (std::find(jobs.begin(), jobs.end(), job) != jobs.end()) adoptPrewarm(job);
    });
}

/// Pages that paint the page background; while none of them is shown its pictures are not kept.
QList<QPointer<QWidget>>& backgroundPages() {
    static QList<QPointer<QWidget>> pages;
    return pages;
}

void releasePageBackgroundUnlessShown() {
    auto& pages = backgroundPages();
    // Destroyed pages leave null pointers here; they are removed before checking visibility.
    pages.removeAll(QPointer<QWidget>());
    for (const auto& page : pages)
        if (page->isVisible()) return;
    // About 20 MB that nothing on the screen shows: made again if a page shows once more.
    pictureCache().remove(assetFile(kPageMap));
    scaledPageMap() = ScaledPageMap{};
}

/// Checked once the navigator has settled which pages show: a page hidden as another appears keeps them.
void checkPageBackgroundSoon() {
    // A zero-delay timer runs the check after the current event is handled, by which time the next
    // page may be visible.
    QTimer::singleShot(0, qApp, [] { releasePageBackgroundUnlessShown(); });
}

class PageBackgroundWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) checkPageBackgroundSoon();
        // Returning false lets the Hide event still reach the page.
        return false;
    }
};

}  // namespace

QPixmap assetPixmap(const std::string& relativePath) {
    // Keyed by the full path so a test that moves the data folder does not see stale pictures.
    auto& cache = pictureCache();
    const QString file = assetFile(relativePath);
    // Waiting first lets a prewarm that holds this file fill the cache instead of decoding the
    // file twice.
    awaitPrewarmOf(file);
    auto it = cache.find(file);
    if (it != cache.end()) return *it;
    QPixmap pixmap;
    // With no data folder, nothing is read and a null pixmap is cached for the path.
    if (!AppPlatform::dataDir().empty()) {
        const QImage image = decodeAsset(file);
        if (!image.isNull()) pixmap = QPixmap::fromImage(image);
    }
    cache.insert(file, pixmap);
    return pixmap;
}

void paintPageBackground(QPainter& painter, const QRect& rect, double mapOpacity) {
    painter.fillRect(rect, palette::pageBackground);
    auto& scaled = scaledPageMap();
    if (scaled.size != rect.size() || scaled.picture.isNull()) {
        // The map picture is large: keep one copy at the last size painted.
        awaitPrewarmOf(assetFile(kPageMap));
        if (scaled.size != rect.size() || scaled.picture.isNull()) {
            const QPixmap map = assetPixmap(kPageMap);
            // Without the map only the plain fill is painted.
            if (map.isNull()) return;
            scaled.picture = map.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled.size = rect.size();
        }
    }
    painter.save();
    painter.setOpacity(mapOpacity);
    painter.drawPixmap(rect.topLeft(), scaled.picture);
    painter.restore();
}

void keepPageBackgroundWhileShown(QWidget* page) {
    backgroundPages().push_back(page);
    // The watcher is parented to the page, so it is deleted with it.
    page->installEventFilter(new PageBackgroundWatch(page));
    // A deleted page sends no Hide event; the destroyed signal triggers the same deferred check.
    QObject::connect(page, &QObject::destroyed, [] { checkPageBackgroundSoon(); });
}

bool pageBackgroundKept() {
    return pictureCache().contains(assetFile(kPageMap)) || !scaledPageMap().picture.isNull() ||
           beingDecoded(assetFile(kPageMap));
}

void prewarmPictures(std::vector<std::string> relativePaths, QSize pageSize) {
    // While any job is decoding the background, the whole prewarm is skipped, including the other
    // paths.
    if (AppPlatform::dataDir().empty() || beingDecoded(assetFile(kPageMap))) return;
    relativePaths.push_back(kPageMap);
    auto job = std::make_shared<PrewarmJob>();
    for (const std::string& path : relativePaths) {
        const QString file = assetFile(path);
        if (!pictureCache().contains(file) && !beingDecoded(file) && !job->files.contains(file))
            job->files.push_back(file);
    }
    job->pageFile = assetFile(kPageMap);
    job->pageSize = pageSize;
    // Scaling is asked for only for a real size that differs from the copy already held.
    job->wantScaled = !pageSize.isEmpty() && scaledPageMap().size != pageSize;
    if (job->files.isEmpty() && !job->wantScaled) return;
    // The page background is waited for by its scaled copy too.
    if (job->wantScaled && !job->files.contains(job->pageFile)) {
        job->files.push_back(job->pageFile);
        job->cachedPage = pictureCache().value(job->pageFile).toImage();
    }
    startDecodeJob(job);
}

// Like prewarmPictures but without the page background or a scaled copy; all of the paths are left
// to the cache or a running job.
void decodeAhead(const std::vector<std::string>& relativePaths) {
    if (AppPlatform::dataDir().empty()) return;
    auto job = std::make_shared<PrewarmJob>();
    for (const std::string& path : relativePaths) {
        const QString file = assetFile(path);
        if (!pictureCache().contains(file) && !beingDecoded(file) && !job->files.contains(file))
            job->files.push_back(file);
    }
    if (!job->files.isEmpty()) startDecodeJob(job);
}

void paintCircularPicture(QPainter& painter, const QRectF& rect, const QPixmap& picture) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(rect);
    painter.setClipPath(clip);
    const QSizeF src = picture.size();
    // The larger ratio covers the whole circle: a 100×150 picture in a 50×50 rect scales by
    // max(0.5, 0.333) = 0.5 to 50×75.
    const double scale = std::max(rect.width() / src.width(), rect.height() / src.height());
    const QSizeF drawn = src * scale;
    // Centred horizontally but aligned to the top, so a tall picture loses its bottom: in the
    // example above, the lower 25 pixels are clipped.
    const QRectF target(rect.center().x() - drawn.width() / 2, rect.top(), drawn.width(), drawn.height());
    painter.drawPixmap(target, picture, QRectF(QPointF(0, 0), src));
    painter.restore();
}

std::string yearOfStartDate(const std::string& startDate) {
    const auto dash = startDate.find('-');
    // Only the text before the first dash is kept; a text with no dash is returned whole.
    return dash == std::string::npos ? startDate : startDate.substr(0, dash);
}

// ---- ElidedText ----

ElidedText::ElidedText(QString text, QFont font, QColor color, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_color(color), m_maxLines(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask heightForWidth, so the widget grows to the number of wrapped lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedText::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

QStringList ElidedText::lines(int width, bool* elided) const {
    QStringList out;
    if (elided) *elided = false;
    // A zero width or an empty text gives no lines and never counts as elided.
    if (width <= 0 || m_text.isEmpty()) return out;
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The line that reaches the limit takes all remaining text on one elided line: with
        // maxLines 2, the first wrapped line is kept and everything after it is squeezed onto the
        // second. A maxLines of zero or less never matches, so the text wraps without limit.
        if (out.size() + 1 == m_maxLines) {
            const QString rest = m_text.mid(line.textStart());
            const QFontMetrics fm(m_font);
            const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
            // Elided only when the ellipsis cut something off the remaining text.
            if (elided && shown != rest) *elided = true;
            out << shown;
            break;
        }
        out << m_text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

int ElidedText::heightForWidth(int width) const {
    const QFontMetrics fm(m_font);
    // At least one line's height, so an empty text still keeps its row.
    const auto n = std::max<qsizetype>(1, lines(width).size());
    return static_cast<int>(n) * fm.lineSpacing();
}

QSize ElidedText::sizeHint() const {
    const QFontMetrics fm(m_font);
    // Preferred width is the single-line width plus 2, capped at 400, and the height is what that
    // width wraps to.
    return {std::min(fm.horizontalAdvance(m_text) + 2, 400), heightForWidth(std::min(fm.horizontalAdvance(m_text) + 2, 400))};
}

QSize ElidedText::minimumSizeHint() const { return {20, QFontMetrics(m_font).lineSpacing()}; }

bool ElidedText::isElided() const {
    bool elided = false;
    // Measured at the current width, so the answer can change after a resize.
    lines(width(), &elided);
    return elided;
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_color);
    const QFontMetrics fm(m_font);
    int y = 0;
    for (const QString& line : lines(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), int(m_align | Qt::AlignVCenter), line);
        y += fm.lineSpacing();
    }
}

// ---- Spinner ----

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setObjectName("spinner");
    new VisibleFrames(this, [this](int64_t) { update(); });
}

Spinner::~Spinner() = default;

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 0.36 degrees per millisecond gives one turn each second.
    const double angle = std::fmod(static_cast<double>(FrameClock::nowMs()) * 0.36, 360.0);
    QPen pen(palette::gold, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt takes arc angles in sixteenths of a degree; the negated start turns the 270-degree arc
    // clockwise as time advances.
    p.drawArc(r, static_cast<int>(-angle * 16), 270 * 16);
}

// ---- RoundIconButton ----

RoundIconButton::RoundIconButton(QString icon, int size, QWidget* parent) : QAbstractButton(parent), m_icon(std::move(icon)) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
}

void RoundIconButton::setIconName(const QString& icon) {
    m_icon = icon;
    update();
}

void RoundIconButton::enterEvent(QEnterEvent* e) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void RoundIconButton::leaveEvent(QEvent* e) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void RoundIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(QColor(0, 0, 0, m_hover ? 150 : 100));
    p.setPen(QPen(withOpacity(palette::gold, m_hover ? 0.7 : 0.4), 1));
    p.drawEllipse(r);
    // The icon is drawn at half the button's width.
    Icons::paint(p, r, m_icon, palette::gold, static_cast<int>(width() * 0.5));
}

// ---- BoxButton ----

BoxButton::BoxButton(QString text, QFont font, QWidget* parent) : QAbstractButton(parent), m_font(std::move(font)) {
    QAbstractButton::setText(text);
    setCursor(Qt::PointingHandCursor);
}

void BoxButton::setText(const QString& text) {
    QAbstractButton::setText(text);
    updateGeometry();
    update();
}

QFont BoxButton::spacedFont() const {
    QFont f = m_font;
    // Spacing is only applied when positive; zero or less uses the font unchanged.
    if (letterSpacing > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QSize BoxButton::sizeHint() const {
    const QFontMetrics fm(spacedFont());
    // Padding counts on both sides: text 60 wide with padding 28×12 gives a width of 116.
    return {fm.horizontalAdvance(text()) + 2 * padding.width(), fm.height() + 2 * padding.height()};
}

void BoxButton::enterEvent(QEnterEvent* e) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(e);
}

void BoxButton::leaveEvent(QEvent* e) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void BoxButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = fillColor;
    // The hover fill is shown only while the button is enabled and keeps the pointing-hand cursor,
    // so changing the cursor turns the hover look off.
    if (m_hover && isEnabled() && cursor().shape() == Qt::PointingHandCursor)
        fill = withOpacity(palette::gold, 0.08);
    p.setBrush(fill);
    p.setPen(QPen(borderColor, 1));
    p.drawRoundedRect(r, 4, 4);
    p.setFont(spacedFont());
    p.setPen(textColor);
    // Letter spacing also follows the last letter: shift by half of it to stay centred.
    p.drawText(rect().translated(static_cast<int>(letterSpacing / 2), 0), Qt::AlignCenter, text());
}

// ---- EntryCard ----

EntryCard::EntryCard(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void EntryCard::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void EntryCard::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

void EntryCard::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the card, after a press that dragged off it, does not tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) {
        auto tap = onTap;  // the tap may rebuild the screen and delete this card
        tap();
    }
}

void EntryCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    // A gold glow under the pointer, a dark shadow otherwise.
    for (int i = 4; i >= 1; --i) {
        // Rings are drawn from the outermost inward, each stronger: the gold glow runs from 0.05
        // to 0.2 opacity and the shadow from alpha 18 to 72.
        const QColor c = m_hover ? withOpacity(palette::gold, 0.05 * (5 - i)) : QColor(0, 0, 0, 18 * (5 - i));
        // The shadow is shifted 2 pixels down; the glow stays centred.
        const double dy = m_hover ? 0 : 2;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r.adjusted(-i, -i + dy, i, i + dy), 10 + i, 10 + i);
    }
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, QColor(0x3D, 0x24, 0x15, 235));
    bg.setColorAt(1, QColor(0x2A, 0x17, 0x0E, 235));
    p.setBrush(bg);
    p.setPen(QPen(withOpacity(palette::gold, m_hover ? 0.6 : 0.25), m_hover ? 1.5 : 1.0));
    p.drawRoundedRect(r, 10, 10);
}

QLabel* textLabel(const QString& text, QFont font, QColor color) {
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// ---- Status views ----

namespace {

QLabel* centredLabel(const QString& text, QColor color, int size) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(Fonts::ui(size));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

QWidget* column() {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(16);
    return w;
}

}  // namespace

QWidget* makeLoadingView(const QString& text) {
    QWidget* w = column();
    w->setObjectName("loadingView");
    w->layout()->addWidget(new Spinner(36));
    // The spinner has a fixed size, so it is centred explicitly under the column's alignment.
    w->layout()->setAlignment(w->layout()->itemAt(0)->widget(), Qt::AlignHCenter);
    w->layout()->addWidget(centredLabel(text, palette::mutedText, 15));
    return w;
}

QWidget* makeErrorView(const QString& text, const QString& retryText, std::function<void()> onRetry) {
    QWidget* w = column();
    w->setObjectName("errorView");
    auto* icon = new QLabel;
    icon->setPixmap(Icons::pixmap("error_outline", 48, QColor(0xE5, 0x73, 0x73)));
    icon->setAlignment(Qt::AlignCenter);
    w->layout()->addWidget(icon);
    auto* label = centredLabel(text, QColor(0xE5, 0x73, 0x73), 15);
    label->setObjectName("errorText");
    w->layout()->addWidget(label);
    auto* retry = new BoxButton(retryText, Fonts::ui(15));
    retry->setObjectName("retryButton");
    // The view is the connection's context, so the retry action is disconnected when the view is
    // deleted.
    QObject::connect(retry, &QAbstractButton::clicked, w, [onRetry] { onRetry(); });
    w->layout()->addWidget(retry);
    w->layout()->setAlignment(retry, Qt::AlignHCenter);
    return w;
}

QWidget* makeEmptyView(const QString& text) {
    QWidget* w = column();
    w->setObjectName("emptyView");
    w->layout()->addWidget(centredLabel(text, palette::mutedText, 15));
    return w;
}

}  // namespace th::entry
