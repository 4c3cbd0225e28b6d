// The save chooser: one item per save, tap selects, double tap loads at once.
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "app/frame_clock.hpp"
#include "app/qt_text.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "i18n/locale_settings.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_style.hpp"
#include "widgets/dialogs/system_dialogs.hpp"

namespace th::system_dialogs {

namespace {

// Declared early because `SaveItem` keeps a pointer to the card and calls its `select`, `hover`
// and `choose`, which are defined later.
class SaveListCard;

/// One line of text cut with an ellipsis at the width it is given.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The uncut text; `paintEvent` elides it again on every paint, so a resize recuts it.
    QString fullText;
    // The pen colour for the painted text; `SaveItem::applyLook` replaces it on every animation
    // step.
    QColor color = QColor(0xD8, 0xBE, 0x98);
    /// The text as drawn at the current width.
    QString shownText() const { return fontMetrics().elidedText(fullText, Qt::ElideRight, contentsRect().width()); }

protected:
    // Replaces QLabel's own drawing, so the text given by `setText` is never painted; only
    // `fullText`, cut to the current width, is.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(color);
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }
    // Twenty pixels wide and one line tall, so the layout can shrink the name well below its full
    // width instead of being held open by it.
    QSize minimumSizeHint() const override { return {20, fontMetrics().height()}; }
};

/// How an item is drawn at one of its three levels (selected, hovered, plain) or between two of them.
struct ItemLook {
    QColor frame;
    double frameWidth = 1.0;
    QColor fill;
    QColor name;
    // Values between 0 and 1 cross-fade the two icons.
    double mark = 0.0;  ///< 0: the empty circle, 1: the gold check

    // Selection outranks hover: a selected item under the cursor gets the selected look. Only the
    // selected look sets the mark to 1.
    static ItemLook of(bool selected, bool hovered) {
        if (selected) return {QColor(212, 165, 116, 255), 1.5, QColor(92, 58, 30, 240), QColor(0xFF, 0xF5, 0xE6), 1.0};
        if (hovered) return {QColor(212, 165, 116, 150), 1.0, QColor(92, 58, 30, 128), QColor(0xE8, 0xCF, 0xA6), 0.0};
        return {QColor(212, 165, 116, 50), 1.0, QColor(92, 58, 30, 50), QColor(0xD8, 0xBE, 0x98), 0.0};
    }
    static QColor mix(const QColor& a, const QColor& b, double t) {
        // Linear per channel, rounded: with red 50 in `a` and red 250 in `b`, t = 0.5 gives 150.
        // Alpha blends the same way.
        auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
    }
    // t = 0 gives `a` and t = 1 gives `b`; the frame width of 1.0 towards 1.5 is 1.25 at t = 0.5.
    static ItemLook between(const ItemLook& a, const ItemLook& b, double t) {
        return {mix(a.frame, b.frame, t), a.frameWidth + (b.frameWidth - a.frameWidth) * t, mix(a.fill, b.fill, t),
                mix(a.name, b.name, t), a.mark + (b.mark - a.mark) * t};
    }
    // Compares all five fields exactly; `SaveItem::refresh` uses this to skip starting a fade when
    // the target has not changed.
    bool operator==(const ItemLook&) const = default;
};

/// The selection mark: the empty circle and the gold check cross-faded by the item's look.
class SelectionMark : public QWidget {
public:
    // Both icons are rendered once, at 22 px inside the 24 px widget; the (1,1) offset in
    // `paintEvent` centres them.
    explicit SelectionMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(24, 24);
        m_empty = Icons::pixmap(QStringLiteral("radio_button_unchecked"), 22, palette::mutedText);
        m_checked = Icons::pixmap(QStringLiteral("check_circle"), 22, palette::gold);
    }
    void setLevel(double level) {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPointF at(1, 1);
        // The two opacities always add up to 1, so level 0 shows only the circle and level 1 only
        // the check.
        p.setOpacity(1.0 - m_level);
        p.drawPixmap(at, m_empty);
        p.setOpacity(m_level);
        p.drawPixmap(at, m_checked);
    }

private:
    QPixmap m_empty, m_checked;
    double m_level = 0;
};

/// One save: icon tile, three lines, a selection mark.
class SaveItem : public QFrame {
public:
    SaveItem(SaveListCard* card, int index, const GameSaveMetadata& save);
    void refresh(bool selected, bool hovered);
    void retranslate();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook(const ItemLook& look);

    // Back pointer for reporting presses and hover to the card; `m_index` is what it reports.
    SaveListCard* m_card;
    // The look currently drawn; it moves towards `m_target` while a fade runs.
    ItemLook m_look = ItemLook::of(false, false);
    // The look last asked for, compared with new requests so that an unchanged target does not
    // restart the fade.
    ItemLook m_target = m_look;
    Animation m_fade;
    int m_index;
    // A copy of the save's metadata, read again whenever the item is retranslated.
    GameSaveMetadata m_save;
    ElidedLabel* m_name;
    // Created only for auto saves; null otherwise, and checked before use.
    QLabel* m_badge = nullptr;
    QLabel* m_line2;
    QLabel* m_line3;
    SelectionMark* m_mark;
};

// Holds the saves, the selected save and the hovered index. Items report presses and hover here,
// and `refresh` then recomputes every item's look and the load button's state. Closing removes the
// card's route, with the chosen save as the result or with none.
class SaveListCard : public QFrame {
public:
    explicit SaveListCard(std::vector<GameSaveMetadata> saves) : m_saves(std::move(saves)) {
        setObjectName(QStringLiteral("saveListDialog"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral(
            "QFrame#saveListDialog { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #3D2415, stop:1 "
            "#2C1810); border: 1px solid #8B6914; border-radius: 12px; }"
            "QLabel { color: #F0D9B5; background: transparent; border: none; }"
            "QPushButton { color: #BCA58A; background: transparent; border: none; padding: 6px 14px;"
            " border-radius: 6px; }"
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }") +
                      dialog_style::slimScrollBar());
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(18, 14, 18, 14);
        v->setSpacing(10);
        auto* header = new QHBoxLayout;
        auto* folder = new QLabel(this);
        folder->setPixmap(Icons::pixmap(QStringLiteral("folder_open"), 24, palette::gold));
        header->addWidget(folder);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("saveListTitle"));
        m_title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: #D4A574;"));
        header->addWidget(m_title, 1);
        m_close = new QPushButton(this);
        m_close->setObjectName(QStringLiteral("saveListClose"));
        m_close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 20, palette::mutedText)));
        m_close->setCursor(Qt::PointingHandCursor);
        header->addWidget(m_close);
        v->addLayout(header);
        v->addWidget(divider());
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("saveListScroll"));
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget;
        auto* lv = new QVBoxLayout(list);
        lv->setContentsMargins(0, 0, 4, 0);
        lv->setSpacing(8);
        // With no saves there are no items; only this branch sets `m_empty`, and the footer hint
        // is left blank.
        if (m_saves.empty()) {
            auto* empty = new QLabel(list);
            empty->setPixmap(Icons::pixmap(QStringLiteral("inbox"), 48, palette::mutedText));
            empty->setAlignment(Qt::AlignCenter);
            m_empty = new QLabel(list);
            m_empty->setObjectName(QStringLiteral("saveListEmpty"));
            m_empty->setAlignment(Qt::AlignCenter);
            m_empty->setStyleSheet(QStringLiteral("color: #BCA58A;"));
            lv->addStretch();
            lv->addWidget(empty);
            lv->addWidget(m_empty);
            lv->addStretch();
        } else {
            for (int i = 0; i < static_cast<int>(m_saves.size()); ++i) {
                // Each item gets its position in `m_saves`, which `select`, `hover` and `choose`
                // use to index back into the list.
                auto* item = new SaveItem(this, i, m_saves[static_cast<std::size_t>(i)]);
                m_items.push_back(item);
                lv->addWidget(item);
            }
            lv->addStretch();
        }
        scroll->setWidget(list);
        v->addWidget(scroll, 1);
        v->addWidget(divider());
        auto* footer = new QHBoxLayout;
        m_hint = new QLabel(this);
        m_hint->setObjectName(QStringLiteral("saveListHint"));
        m_hint->setStyleSheet(QStringLiteral("color: #BCA58A; font-size: 12px;"));
        footer->addWidget(m_hint, 1);
        m_cancel = new QPushButton(this);
        m_cancel->setObjectName(QStringLiteral("saveListCancel"));
        m_cancel->setCursor(Qt::PointingHandCursor);
        footer->addWidget(m_cancel);
        m_load = new QPushButton(this);
        m_load->setObjectName(QStringLiteral("saveListLoad"));
        m_load->setCursor(Qt::PointingHandCursor);
        // The same background applies when disabled, so only the opacity effect set below shows
        // that the button is off.
        m_load->setStyleSheet(QStringLiteral("QPushButton, QPushButton:disabled { background: qlineargradient("
                                             "x1:0,y1:0,x2:1,y2:0, stop:0 #8B6914, stop:1 #A07828); color: #FFF5E6;"
                                             " font-weight: bold; }"));
        m_loadOpacity = new QGraphicsOpacityEffect(m_load);
        m_loadOpacity->setOpacity(kDisabledOpacity);
        m_load->setGraphicsEffect(m_loadOpacity);
        // Nothing is selected yet, so loading starts disabled at 40 % opacity.
        m_load->setEnabled(false);
        footer->addWidget(m_load);
        v->addLayout(footer);
        // Close and cancel both end the dialog without a save.
        connect(m_close, &QPushButton::clicked, this, [this] { close({}); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { close({}); });
        connect(m_load, &QPushButton::clicked, this, [this] {
            // Ignored when nothing is selected, although the button is disabled then anyway.
            if (m_selected) close(*m_selected);
        });
        // The listener id is kept so the destructor can remove it before the card is gone.
        m_listener = LocaleSettings::addListener([this](AppLocale) { retranslate(); });
        retranslate();
        // Here the button is already disabled and nothing is selected, so `refresh` returns before
        // starting any fade.
        refresh();
    }
    ~SaveListCard() override { LocaleSettings::removeListener(m_listener); }

    /// Its bounds follow the layout tier of the space the navigator gives it.
    QSize sizeHint() const override {
        const QWidget* p = parentWidget();
        // Without a parent, a 1280 × 800 space is assumed.
        const QSize avail = p ? p->size() : QSize(1280, 800);
        const double w = avail.width(), h = avail.height();
        double maxW = 0, maxH = 0;
        switch (layoutTierForWidth(w)) {
            case LayoutTier::expanded: maxW = 640; maxH = 680; break;
            case LayoutTier::medium: maxW = 560; maxH = 0.85 * h; break;
            case LayoutTier::compact:
                maxW = std::clamp(0.6 * w, 280.0, 420.0);
                maxH = std::clamp(0.88 * h, 240.0, 480.0);
                break;
        }
        // Each save adds 92 px to 150 px of fixed parts, and an empty list counts as one row. If
        // the tier is compact with a 500 × 700 parent, the bounds are 300 × 480, and three saves
        // give 426, so the hint is 300 × 426. An empty list gives 242, which is raised to 260.
        const int content = 150 + static_cast<int>(std::max<std::size_t>(m_saves.size(), 1)) * 92;
        return {static_cast<int>(maxW), std::min(static_cast<int>(maxH), std::max(content, 260))};
    }
    QSize minimumSizeHint() const override { return {260, 220}; }
    /// The height is the tier's, not the wrapped texts': the body scrolls.
    bool hasHeightForWidth() const override { return false; }

    void select(int index) {
        // Keeps a copy of the save, not the index; `refresh` matches items to it by `id`.
        m_selected = m_saves[static_cast<std::size_t>(index)];
        refresh();
    }
    // `std::nullopt` when the cursor leaves an item; each hover change restyles every item.
    void hover(std::optional<int> index) {
        m_hovered = index;
        refresh();
    }
    // Closes at once with that save, whatever is selected.
    void choose(int index) { close(m_saves[static_cast<std::size_t>(index)]); }

private:
    QFrame* divider() {
        auto* d = new QFrame(this);
        d->setFixedHeight(1);
        d->setStyleSheet(QStringLiteral("background: rgba(212,165,116,70); border: none;"));
        return d;
    }
    void close(std::optional<GameSaveMetadata> choice) {
        auto* nav = Navigator::of(this);
        if (!nav) return;
        // The save travels as a `std::any` holding `GameSaveMetadata`, the type that
        // `showDialogFor` is asked for. With no navigator, nothing happens.
        if (choice)
            nav->removeRouteOf(this, std::any(*choice));
        else
            nav->removeRouteOf(this);
    }
    void refresh() {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->refresh(m_selected && m_selected->id == m_saves[i].id,
                                m_hovered && *m_hovered == static_cast<int>(i));
        const bool enabled = m_selected.has_value();
        // When the enabled state is unchanged, the button's fade is left alone.
        if (enabled == m_load->isEnabled()) return;
        m_load->setEnabled(enabled);
        // Disabled it is drawn at 40 % opacity; the change fades over 200 ms from where it is.
        const double from = m_loadOpacity->opacity();
        const double to = enabled ? 1.0 : kDisabledOpacity;
        m_loadFade.start(200, Curve::easeOut, [this, from, to](double t) { m_loadOpacity->setOpacity(from + (to - from) * t); });
    }
    void retranslate() {
        const auto& s = t().save;
        m_title->setText(qs(s.title));
        m_close->setToolTip(qs(t().common.closeTooltipAndCancelButton));
        m_cancel->setText(qs(t().common.closeTooltipAndCancelButton));
        m_load->setText(QStringLiteral("▶ ") + qs(s.loadButton));
        // Left blank when the list is empty.
        m_hint->setText(m_saves.empty() ? QString() : qs(s.footerHint));
        if (m_empty) m_empty->setText(qs(s.emptyList));
        for (auto* item : m_items) item->retranslate();
        // Texts of other lengths can change the wanted size, so the layout is asked to look again.
        updateGeometry();
    }

    std::vector<GameSaveMetadata> m_saves;
    std::vector<SaveItem*> m_items;
    std::optional<GameSaveMetadata> m_selected;
    std::optional<int> m_hovered;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_load = nullptr;
    QGraphicsOpacityEffect* m_loadOpacity = nullptr;
    Animation m_loadFade;
    int m_listener = -1;
    static constexpr double kDisabledOpacity = 0.4;
};

SaveItem::SaveItem(SaveListCard* card, int index, const GameSaveMetadata& save)
    : m_card(card), m_index(index), m_save(save) {
    // For example `saveItem0` for the first save.
    setObjectName(QStringLiteral("saveItem%1").arg(index));
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    auto* tile = new QLabel(this);
    tile->setObjectName(QStringLiteral("saveIcon"));
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(save.isAutoSave ? QStringLiteral("brightness_auto") : QStringLiteral("save"), 24,
                                  palette::gold));
    tile->setStyleSheet(save.isAutoSave ? QStringLiteral("background: #6B4A2E; border-radius: 8px;")
                                        : QStringLiteral("background: #3A2419; border-radius: 8px;"));
    h->addWidget(tile);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* top = new QHBoxLayout;
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("saveName"));
    // Ignored horizontally, so a long save name never widens the item; `ElidedLabel` cuts it to
    // whatever width it gets.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_name, 1);
    if (save.isAutoSave) {
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("saveAutoBadge"));
        m_badge->setStyleSheet(QStringLiteral("border: 1px solid #D4A574; border-radius: 4px; padding: 0 4px;"
                                              " color: #D4A574; font-size: 11px;"));
        top->addWidget(m_badge);
    }
    lines->addLayout(top);
    m_line2 = new QLabel(this);
    m_line2->setObjectName(QStringLiteral("saveLine2"));
    m_line2->setWordWrap(true);
    m_line2->setStyleSheet(QStringLiteral("color: #BCA58A; font-size: 12px;"));
    m_line3 = new QLabel(this);
    m_line3->setObjectName(QStringLiteral("saveLine3"));
    m_line3->setWordWrap(true);
    m_line3->setStyleSheet(QStringLiteral("color: #9C8468; font-size: 12px;"));
    lines->addWidget(m_line2);
    lines->addWidget(m_line3);
    h->addLayout(lines, 1);
    m_mark = new SelectionMark(this);
    m_mark->setObjectName(QStringLiteral("saveMark"));
    h->addWidget(m_mark);
    m_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    retranslate();
    // Sets the plain look at once, without a fade, before the first paint.
    applyLook(m_look);
}

void SaveItem::retranslate() {
    const auto& s = t().save;
    m_line2->setText(QString::fromStdString(m_save.playerFactionName + " · " + m_save.formattedGameDate()));
    // The third line combines the save's progress text, a translated word and the formatted save
    // time.
    m_line3->setText(QString::fromStdString(m_save.progressDescription) + QStringLiteral(" · ") + qs(s.savedAtText) +
                     QStringLiteral(" ") + QString::fromStdString(m_save.formattedSaveTime()));
    if (m_badge) m_badge->setText(qs(s.autoBadge));
    // The name keeps one line, cut with an ellipsis at the width it has.
    const QString full = QString::fromStdString(m_save.name);
    m_name->setToolTip(full);
    m_name->fullText = full;
    m_name->setText(full);  // for the height; painted cut
}

void SaveItem::refresh(bool selected, bool hovered) {
    // Set on every call, even when the look is unchanged.
    setProperty("selected", selected);
    const ItemLook target = ItemLook::of(selected, hovered);
    // Repeated refreshes with the same state, for example from hover changes on other items, do
    // not restart a running fade.
    if (target == m_target) return;
    m_target = target;
    // From wherever the look is now, so a fade that is overtaken carries on without a jump.
    const ItemLook from = m_look;
    m_fade.start(200, Curve::easeOut, [this, from, target](double t) { applyLook(ItemLook::between(from, target, t)); });
}

// Called on every animation step. It pushes the look into the name colour and the mark level, then
// repaints the frame and fill.
void SaveItem::applyLook(const ItemLook& look) {
    m_look = look;
    m_name->color = look.name;
    m_name->update();
    m_mark->setLevel(look.mark);
    // Read by tests: how far the fill and the mark have come.
    setProperty("fillAlpha", look.fill.alpha());
    setProperty("markLevel", look.mark);
    update();
}

void SaveItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen width keeps the stroke inside the widget: a 1.5 px frame is inset by 0.75 px.
    const double inset = m_look.frameWidth / 2;
    p.setPen(QPen(m_look.frame, m_look.frameWidth));
    p.setBrush(m_look.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

void SaveItem::mousePressEvent(QMouseEvent* e) {
    // Only the left button selects; the event is accepted either way so it goes no further.
    if (e->button() == Qt::LeftButton) m_card->select(m_index);
    e->accept();
}
void SaveItem::mouseDoubleClickEvent(QMouseEvent* e) {
    // The press before it has already selected the item; the double click then closes the dialog
    // with that save.
    if (e->button() == Qt::LeftButton) m_card->choose(m_index);
    e->accept();
}
// Entering and leaving report to the card, which restyles every item.
void SaveItem::enterEvent(QEnterEvent*) { m_card->hover(m_index); }
void SaveItem::leaveEvent(QEvent*) { m_card->hover(std::nullopt); }

}  // namespace

async::Task<std::optional<GameSaveMetadata>> showSaveList(QWidget* context, std::vector<GameSaveMetadata> saves) {
    auto* nav = Navigator::of(context);
    // Without a navigator, no card is built and no save is chosen.
    if (!nav) co_return std::nullopt;
    auto* card = new SaveListCard(std::move(saves));
    DialogOptions options;
    // A dark backdrop at alpha 178 behind the card.
    options.barrierColor = QColor(0, 0, 0, 178);
    auto pending = nav->showDialogFor<GameSaveMetadata>(card, options);
    co_return co_await pending;
}

}  // namespace th::system_dialogs
