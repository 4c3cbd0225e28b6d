/*
 * Builds and runs an officer's action menu: a card with the officer's portrait, a task-status
 * chip, an optional note and one tappable entry per order that fits the officer's current task.
 * `OfficerMenuDialog::show` adds the "officer_menu" pause reason, completes the tap-officer
 * tutorial step and then hands a captured officer to the captured menu or starts `runMenu`, which
 * removes that pause reason once the card closes or when there is no navigator. Each entry closes
 * the menu before its order runs. While the tutorial waits on the expedition or civil-affairs tap,
 * a `TutorialBubble` sits over the screen and moves aside so it never covers the menu. The shared
 * helpers below (portrait, action card, toasts, tutorial lookup, capital city) also serve the
 * other officer-menu dialogs.
 */
#include "widgets/dialogs/officer_menu_dialog.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "events/service_registry.hpp"
#include "i18n/locale_settings.hpp"
#include "models/game_state.hpp"
#include "models/tutorial_step.hpp"
#include "widgets/entry_widgets.hpp"
#include "services/game_time_service.hpp"
#include "services/tutorial_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/officer_details_dialog.hpp"
#include "widgets/dialogs/officer_menu_parts.hpp"

namespace th {

namespace officer_menu {

using namespace dialog_kit;

namespace {

/// The colour at a fraction of full opacity, as style-sheet text.
QString tint(const QColor& c, double alpha) { return cssRgba(c, int(alpha * 255)); }

struct StatusLook {
    QColor color;
    QString icon;
};

// Gives each task status its chip colour and icon. The return after the switch covers any value
// outside the four listed statuses, which then gets the gold colour and a generic person icon.
StatusLook statusLook(OfficerTaskStatus task) {
    switch (task) {
        case OfficerTaskStatus::standby: return {QColor::fromRgba(0xFF4CAF50), QStringLiteral("check_circle")};
        case OfficerTaskStatus::onExpedition: return {QColor::fromRgba(0xFFFF9800), QStringLiteral("flag")};
        case OfficerTaskStatus::civilAffairs: return {QColor::fromRgba(0xFF2196F3), QStringLiteral("business")};
        case OfficerTaskStatus::diplomacy: return {QColor::fromRgba(0xFF9C27B0), QStringLiteral("group")};
    }
    return {palette::gold, QStringLiteral("person")};
}

const QColor kRed = QColor::fromRgba(0xFFE53935);
const QColor kBlue = QColor::fromRgba(0xFF2196F3);
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kPurple = QColor::fromRgba(0xFF9C27B0);
const QColor kTeal = QColor::fromRgba(0xFF26A69A);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);

/// The entries for the officer's task, in menu order. `close` closes the menu before an order runs.
std::vector<OfficerMenuAction> buildMenuItems(const MenuArgs& args, const std::function<void()>& close) {
    // Builds one menu entry. Title and subtitle are stored as member pointers into the menu texts
    // and read through `t()` each time they are called, so a later language change shows the new
    // texts. The tap closes the menu first and only then runs the order.
    auto entry = [&](const char* name, const char* icon, QColor color, std::string_view OfficerMenuTexts::*title,
                     std::string_view OfficerMenuTexts::*subtitle, std::function<void()> then) {
        return OfficerMenuAction{
            .name = QString::fromLatin1(name),
            .icon = QString::fromLatin1(icon),
            .color = color,
            .title = [title] { return std::string(t().officer.menu.*title); },
            .subtitle = [subtitle] { return std::string(t().officer.menu.*subtitle); },
            .onTap =
                [close, then = std::move(then)] {
                    close();
                    then();
                },
        };
    };
    using M = OfficerMenuTexts;
    std::vector<OfficerMenuAction> items;
    // Standby officers get three orders, officers on expedition get four, and officers in civil
    // affairs or diplomacy get one each. The order of the `push_back` calls is the order of the
    // entries on screen.
    switch (args.officerState.taskStatus) {
        case OfficerTaskStatus::standby:
            items.push_back(entry("officerMenuExpedition", "shield", kRed, &M::expeditionTitle, &M::expeditionSubtitle,
                                  [args] {
                                      // The step is completed before the order runs, so the
                                      // tutorial moves on even if the expedition flow is left
                                      // early. `completeTutorialStep` ignores the call unless this
                                      // is the current step.
                                      completeTutorialStep(TutorialStep::tapOfficerExpedition);
                                      async::detach(onOfficerExpedition(args));
                                  }));
            items.push_back(entry("officerMenuCivil", "business", kBlue, &M::civilAppointmentTitle,
                                  &M::civilAppointmentSubtitle, [args] {
                                      completeTutorialStep(TutorialStep::tapCivilAffairs);
                                      onOfficerCivilAffairs(args);
                                  }));
            items.push_back(entry("officerMenuDiplomacy", "group", kGreen, &M::diplomaticPostTitle,
                                  &M::diplomaticPostSubtitle, [args] { onOfficerDiplomacy(args); }));
            break;
        case OfficerTaskStatus::onExpedition:
            items.push_back(entry("officerMenuLocate", "location_on", kOrange, &M::locateTitle, &M::locateSubtitle,
                                  [args] { onOfficerConfirmPosition(args); }));
            items.push_back(entry("officerMenuMarch", "directions", kPurple, &M::marchOrdersTitle,
                                  &M::marchOrdersSubtitle, [args] {
                                      // March and retire rely on callbacks the caller may leave
                                      // empty. Without one, the tap only closes the menu.
                                      if (args.callbacks.onMarchOrder)
                                          args.callbacks.onMarchOrder(args.officer, args.officerState);
                                  }));
            items.push_back(entry("officerMenuRetire", "home", kTeal, &M::retireTitle, &M::retireSubtitle, [args] {
                if (args.callbacks.onReturnToCapital) args.callbacks.onReturnToCapital(args.officer, args.officerState);
            }));
            items.push_back(entry("officerMenuDetails", "info", kBlue, &M::officerDetailsTitle,
                                  &M::officerDetailsSubtitle, [args] {
                                      async::detach(showOfficerDetailsDialog(args.context, args.officer,
                                                                             args.officerState));
                                  }));
            break;
        case OfficerTaskStatus::civilAffairs:
            items.push_back(entry("officerMenuDismissCivil", "block", kGrey, &M::dismissCivilPostTitle,
                                  &M::dismissCivilPostSubtitle, [args] { onOfficerDismissCivilAffairs(args); }));
            break;
        case OfficerTaskStatus::diplomacy:
            items.push_back(entry("officerMenuRecall", "block", kGrey, &M::recallDiplomatTitle,
                                  &M::recallDiplomatSubtitle, [args] { onOfficerDismissDiplomacy(args); }));
            break;
    }
    return items;
}

/// The advisor's bubble over the open menu, placed on the screen by its position.
class TutorialBubble : public QFrame {
public:
    /// `menu` is the open menu, which the bubble never covers.
    TutorialBubble(QWidget* screen, QWidget* menu, BubblePosition position, std::function<void()> onSkip)
        : QFrame(screen), m_menu(menu), m_position(position) {
        setObjectName("officerMenuTutorialBubble");
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QFrame#officerMenuTutorialBubble { background: rgba(28,16,10,235);"
                                     " border: 2px solid #D4A574; border-radius: 12px; }"
                                     "QLabel { background: transparent; border: none; color: #F0D9B5; }"
                                     "QPushButton { color: #D4A574; background: transparent; border: 1px solid "
                                     "#8B6914; border-radius: 6px; padding: 4px 10px; }"));
        // Left and right bubbles are narrow, so they stack the portrait, texts and skip button in
        // a column. Top and bottom bubbles set the portrait beside the texts.
        const bool compact = position == BubblePosition::left || position == BubblePosition::right;
        auto* portrait = buildPortrait(this, "assets/officers/诸葛亮.png", compact ? 40 : 52, palette::gold);
        m_speaker = label(this, "officerMenuTutorialSpeaker", "font-weight: bold; color: #D4A574;", false);
        m_text = label(this, "officerMenuTutorialText");
        m_skip = new QPushButton(this);
        m_skip->setObjectName("officerMenuTutorialSkip");
        m_skip->setCursor(Qt::PointingHandCursor);
        // Calls a local copy of the callable. The copy stays alive even if running it deletes this
        // bubble, and the connection's stored lambda along with it.
        connect(m_skip, &QPushButton::clicked, this, [onSkip = std::move(onSkip)] {
            const auto skip = onSkip;
            skip();
        });
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(8);
        if (compact) {
            m_speaker->setAlignment(Qt::AlignCenter);
            m_text->setAlignment(Qt::AlignCenter);
            v->addWidget(portrait, 0, Qt::AlignHCenter);
            v->addWidget(m_speaker);
            v->addWidget(m_text);
            v->addWidget(m_skip, 0, Qt::AlignHCenter);
        } else {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(portrait, 0, Qt::AlignTop);
            auto* words = new QVBoxLayout;
            words->addWidget(m_speaker);
            words->addWidget(m_text);
            row->addLayout(words, 1);
            v->addLayout(row);
            v->addWidget(m_skip, 0, Qt::AlignRight);
        }
        // Watches the screen for resizes, and the menu for its later moves, resizes and shows, so
        // `place` can run again (see `eventFilter`).
        screen->installEventFilter(this);
        if (menu) menu->installEventFilter(this);
    }

    // New texts change the bubble's height, so the bubble is placed again after they are set.
    void setTexts(const std::string& text) {
        m_text->setText(qs(text));
        m_speaker->setText(qs(t().tutorial.speakerLabel));
        m_skip->setText(qs(t().tutorial.skipButton));
        place();
    }

    /// Placement by position; the plain desktop window has no system insets. Where that place would cover
    /// the menu (and take the clicks of its close button or entries), the bubble moves beside the menu on
    /// its own side or the other, narrower, or else below or above it.
    void place() {
        auto* screen = parentWidget();
        if (!screen) return;
        const int w = screen->width();
        const int sh = screen->height();
        const bool side = m_position == BubblePosition::left || m_position == BubblePosition::right;
        // Side effect: this sets the bubble's fixed width and activates the layout, so the
        // measured height fits that width. It uses `heightForWidth` when the layout gives one and
        // the size hint otherwise. The default top is 16 px, or 80 px for side bubbles; bottom
        // bubbles sit 16 px above the screen's lower edge, and an explicit `top` overrides all of
        // these.
        const auto rectFor = [this, sh](int x, int width, std::optional<int> top) {
            setFixedWidth(width);
            layout()->activate();
            const int h = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
            int y = 16;
            if (m_position == BubblePosition::bottom) y = sh - 16 - h;
            if (m_position == BubblePosition::left || m_position == BubblePosition::right) y = 80;
            if (top) y = *top;
            return QRect(x, y, width, h);
        };
        // Side bubbles are 40% of the screen width, capped at 280 px, and sit 16 px from their
        // edge. Others span the screen less 16 px on each side. For example, on an 800 px screen a
        // right bubble is 280 px wide with its left edge at x = 504.
        int width = side ? std::min(int(0.4 * w), 280) : w - 32;
        int x = side ? (m_position == BubblePosition::right ? w - 16 - width : 16) : 16;
        QRect chosen = rectFor(x, width, std::nullopt);
        // A hidden menu gives an empty rect. With an empty menu rect, the default placement is
        // kept without any check.
        const QRect menu = m_menu && m_menu->isVisible() ? m_menu->geometry() : QRect();
        const auto fits = [&menu, w, sh](const QRect& r) {
            return !r.intersects(menu) && r.left() >= 0 && r.right() < w && r.top() >= 0 && r.bottom() < sh;
        };
        if (!menu.isEmpty() && !fits(chosen)) {
            constexpr int kGap = 8;
            constexpr int kNarrowest = 150;
            // The free width beside the menu, keeping an 8 px gap from the menu and 16 px from the
            // screen edge. Example: an 800 px screen with the menu at x 230–569 leaves 800 − 16 −
            // 578 = 206 px on the right and 230 − 8 − 16 = 206 px on the left. Both reach the 150
            // px minimum, so both sides are tried, at 206 px wide.
            const int roomRight = w - 16 - (menu.right() + 1 + kGap);
            const int roomLeft = menu.left() - kGap - 16;
            const int preferred = std::min(int(0.4 * w), 280);
            std::vector<std::function<QRect()>> candidates;
            const auto rightOf = [&] {
                const int bw = std::min(preferred, roomRight);
                return rectFor(w - 16 - bw, bw, std::nullopt);
            };
            const auto leftOf = [&] { return rectFor(16, std::min(preferred, roomLeft), std::nullopt); };
            // The side named by the position is tried first. Any position other than left tries
            // the right side first.
            if (m_position == BubblePosition::left) {
                if (roomLeft >= kNarrowest) candidates.push_back(leftOf);
                if (roomRight >= kNarrowest) candidates.push_back(rightOf);
            } else {
                if (roomRight >= kNarrowest) candidates.push_back(rightOf);
                if (roomLeft >= kNarrowest) candidates.push_back(leftOf);
            }
            // The last two choices use the full width, first 8 px below the menu, then 8 px above
            // it. The above rect is measured at the top and shifted so its bottom ends just above
            // the menu. If no choice fits, the default placement from above is kept, even if it
            // overlaps.
            candidates.push_back([&] { return rectFor(16, w - 32, menu.bottom() + 1 + kGap); });
            candidates.push_back([&] {
                const QRect r = rectFor(16, w - 32, 0);
                return r.translated(0, menu.top() - kGap - r.height());
            });
            for (const auto& candidate : candidates) {
                const QRect r = candidate();
                if (fits(r)) {
                    chosen = r;
                    break;
                }
            }
        }
        // Trying the choices changed the fixed width as a side effect, so the chosen width is set
        // again before the geometry.
        setFixedWidth(chosen.width());
        setGeometry(chosen);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize) place();
        // The menu settles its size and place after the bubble is made.
        if (watched == m_menu && (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show))
            place();
        return QFrame::eventFilter(watched, e);
    }
    // Presses on the bubble stay here: the scrim below would close the menu.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    QPointer<QWidget> m_menu;
    BubblePosition m_position;
    QLabel* m_speaker;
    QLabel* m_text;
    QPushButton* m_skip;
};

/// The step whose bubble the menu shows, if any.
std::optional<TutorialStep> bubbleStep() {
    // Only the expedition and civil-affairs taps show a bubble, and only while the tutorial
    // service exists and is active.
    auto service = tutorial();
    if (!service || !service->isActive()) return std::nullopt;
    const auto step = service->currentStep();
    if (step == TutorialStep::tapOfficerExpedition || step == TutorialStep::tapCivilAffairs) return step;
    return std::nullopt;
}

// Runs the menu until its card closes. Both exits remove "officer_menu", the pause reason that
// `OfficerMenuDialog::show` added.
async::Task<void> runMenu(MenuArgs args) {
    auto* nav = Navigator::of(args.context);
    auto timeService = args.timeService;
    if (!nav) {
        if (timeService) timeService->removePauseReason("officer_menu");
        co_return;
    }
    const StatusLook look = statusLook(args.officerState.taskStatus);
    auto* card = new DialogCard(QStringLiteral("officerMenu"), clampedWidth(args.context, 0.85, 280, 340));
    // The close lambda may run after the card is gone (from the bubble's skip button or an entry),
    // so it goes through a guarded pointer.
    QPointer<QWidget> cardGuard(card);
    auto close = [cardGuard] {
        if (cardGuard) closeWithout(cardGuard);
    };

    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(buildPortrait(card, args.officer.avatarPath, 52, look.color));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* name = label(card, "officerMenuName", "font-weight: bold; font-size: 17px; color: #F0D9B5;");
    titles->addWidget(name);
    auto* chip = new QFrame(card);
    chip->setObjectName("officerMenuStatusChip");
    chip->setStyleSheet(QStringLiteral("QFrame#officerMenuStatusChip { background: %1; border: 1px solid %2;"
                                       " border-radius: 9px; }")
                            .arg(tint(look.color, 0.2), look.color.name()));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(6, 2, 8, 2);
    chipRow->setSpacing(4);
    chipRow->addWidget(iconLabel(chip, look.icon, look.color, 14));
    auto* status = label(chip, "officerMenuStatus", QStringLiteral("color: %1; font-size: 12px;").arg(look.color.name()),
                         false);
    chipRow->addWidget(status);
    titles->addWidget(chip, 0, Qt::AlignLeft);
    header->addLayout(titles, 1);
    auto* closeButton = new QPushButton(card);
    closeButton->setObjectName("officerMenuClose");
    closeButton->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 20, palette::mutedText)));
    closeButton->setFixedSize(32, 32);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    QObject::connect(closeButton, &QPushButton::clicked, card, close);
    header->addWidget(closeButton, 0, Qt::AlignTop);
    v->addLayout(header);

    QLabel* note = nullptr;
    // The note row exists only when the officer has a note. Otherwise `note` stays null and
    // `retranslateFn` skips it.
    if (args.officer.displayNote()) {
        note = label(card, "officerMenuNote",
                     "background: rgba(0,0,0,70); border: 1px solid rgba(212,165,116,60); border-radius: 6px;"
                     " padding: 6px 8px; font-size: 12px; color: #D9C4A0;");
        v->addWidget(note);
    }

    auto* scroll = bodyScroll(card, QStringLiteral("officerMenuEntries"));
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(8);
    // Every entry captures `close`, so tapping any of them closes this card before its order runs.
    for (const auto& item : buildMenuItems(args, close)) lv->addWidget(buildMenuActionCard(list, item));
    scroll->setWidget(list);
    v->addWidget(scroll);

    const Officer officer = args.officer;
    const OfficerTaskStatus task = args.officerState.taskStatus;
    // The bubble is made only after `retranslateFn` is set. This shared holder lets the lambda
    // reach it later, and the `QPointer` turns null once the bubble is deleted.
    auto bubble = std::make_shared<QPointer<TutorialBubble>>();
    card->retranslateFn = [=] {
        name->setText(qs(officer.displayName()));
        status->setText(qs(label(task)));
        closeButton->setToolTip(qs(t().common.closeButtonTooltip));
        if (note) note->setText(qs(officer.displayNote().value_or("")));
        // Show every entry without a scroll bar when the window leaves room for them.
        list->adjustSize();
        // Lets the list grow up to 420 px before it scrolls.
        scroll->setMinimumHeight(std::min(list->sizeHint().height(), 420));
        if (*bubble) {
            // The bubble's text is refreshed only while the tutorial still waits on one of the two
            // bubble steps.
            if (const auto step = bubbleStep()) (*bubble)->setTexts(TutorialStepConfigs::getConfig(step).text);
        }
    };
    card->retranslate();

    // `showDialog` runs first so the card already has its parent, the screen the bubble is laid
    // over. Without a parent, no bubble is made.
    auto pending = nav->showDialog(card, barrier(true));
    if (const auto step = bubbleStep(); step && card->parentWidget()) {
        // Laid over the whole screen, above the card; the skip button closes the menu and ends the tutorial.
        *bubble = new TutorialBubble(card->parentWidget(), card, TutorialStepConfigs::getConfig(step).bubblePosition, [close] {
            close();
            if (auto service = tutorial()) async::detach(service->skip());
        });
        (*bubble)->setTexts(TutorialStepConfigs::getConfig(step).text);
        (*bubble)->show();
    }
    co_await pending;
    // Runs after the card closes, whichever path closed it.
    if (timeService) timeService->removePauseReason("officer_menu");
}

}  // namespace

// Builds a tappable row with a tinted icon square, title, subtitle and a chevron. Its style-sheet
// selector uses the action's name, so names must be unique within one style scope. The locale
// listener is removed when the row is destroyed, so the captured labels are never touched after
// deletion.
QFrame* buildMenuActionCard(QWidget* parent, const OfficerMenuAction& action) {
    auto* card = new TapFrame;
    card->setParent(parent);
    card->setObjectName(action.name);
    card->setCursor(Qt::PointingHandCursor);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(20,12,8,150); border: 1px solid %2;"
                                       " border-radius: 10px; }"
                                       "QFrame#%1:hover { background: %3; }")
                            .arg(action.name, tint(action.color, 0.55), tint(action.color, 0.12)));
    card->onTap = action.onTap;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* box = new QLabel(card);
    box->setFixedSize(36, 36);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(Icons::pixmap(action.icon, 20, action.color));
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint(action.color, 0.18)));
    row->addWidget(box);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* title = label(card, action.name + "Title", "font-weight: bold; font-size: 14px;");
    auto* subtitle = label(card, action.name + "Subtitle", "font-size: 12px; color: #BCA58A;");
    words->addWidget(title);
    words->addWidget(subtitle);
    row->addLayout(words, 1);
    row->addWidget(iconLabel(card, QStringLiteral("chevron_right"), palette::mutedText, 20));
    auto retranslate = [title, subtitle, t1 = action.title, t2 = action.subtitle] {
        title->setText(qs(t1()));
        subtitle->setText(qs(t2()));
    };
    retranslate();
    const int listener = LocaleSettings::addListener([retranslate](AppLocale) { retranslate(); });
    QObject::connect(card, &QObject::destroyed, [listener] { LocaleSettings::removeListener(listener); });
    return card;
}

// The widget is `diameter` + 8 px square with a 4 px margin, so the picture itself is `diameter`
// across. For example, a diameter of 52 gives a 60 px widget. The object name tells a loaded
// picture apart from the placeholder icon.
QWidget* buildPortrait(QWidget* parent, const std::string& avatarPath, int diameter, const QColor& glow,
                       bool greyscale) {
    auto* portrait = new Portrait(parent, avatarPath,
                                  {.size = diameter + 8,
                                   .margin = 4,
                                   .ground = QColor(0x2C, 0x18, 0x10),
                                   .frame = glow,
                                   .glow = true,
                                   .iconColor = palette::mutedText,
                                   .greyscale = greyscale});
    portrait->setObjectName(portrait->hasPicture() ? "portrait" : "portraitPlaceholder");
    return portrait;
}

std::shared_ptr<TutorialService> tutorial() { return serviceRegistry().find<TutorialService>(); }

// Completes `step` only when it is the tutorial's current step, so repeated or out-of-order taps
// do nothing.
void completeTutorialStep(TutorialStep step) {
    auto service = tutorial();
    if (service && service->isActive() && service->currentStep() == step) service->completeStep(step);
}

void toast(const QPointer<QWidget>& context, const std::string& text, const QString& icon, QColor background,
           int64_t durationMs) {
    // Shows nothing once the context widget is gone.
    if (!context) return;
    QuickMessageOverlay::show(context, qs(text),
                              QuickMessageOptions{.icon = icon, .backgroundColor = background, .durationMs = durationMs});
}

void warningToast(const QPointer<QWidget>& context, const std::string& text) {
    // Uses the same background as the diplomat-posting refusal toast.
    toast(context, text, QStringLiteral("warning"), QColor::fromRgba(0xDDFF9800));
}

// Finds the city whose simplified name matches the faction's capital. If none matches, it falls
// back to the first entry of `state.cities`, and it returns nothing only when there are no cities.
std::optional<int> capitalCityIdx(const GameState& state, const Faction& faction) {
    for (const auto& [idx, city] : state.cities)
        if (city.nameSimp == faction.capital) return idx;
    if (state.cities.empty()) return std::nullopt;
    return state.cities.begin()->first;
}

}  // namespace officer_menu

void OfficerMenuDialog::show(OfficerMenuCallbacks callbacks, QWidget* context, const Faction& faction,
                             std::shared_ptr<GameState> gameState, const Officer& officer,
                             const OfficerState& officerState, std::shared_ptr<GameTimeService> timeService) {
    using namespace officer_menu;
    // The pause reason is added before the captured-officer branch, so that path keeps the game
    // paused as well. On the normal path `runMenu` removes it.
    if (timeService) timeService->addPauseReason("officer_menu");
    completeTutorialStep(TutorialStep::tapOfficerItem);
    MenuArgs args{std::move(callbacks), context, faction, std::move(gameState), officer, officerState,
                  std::move(timeService)};
    if (officerState.employmentStatus == OfficerEmploymentStatus::captured) {
        showCapturedOfficerMenu(std::move(args));
        return;
    }
    async::detach(runMenu(std::move(args)));
}

void OfficerMenuDialog::showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& officerState,
                                           std::shared_ptr<GameTimeService> timeService) {
    OfficerDetailsDialog::showOfficerDetails(context, officer, officerState, std::move(timeService));
}

}  // namespace th
