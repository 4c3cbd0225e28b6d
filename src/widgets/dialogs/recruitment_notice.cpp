/*
 * Shows a card that announces an officer recruitment event and closes itself when a countdown runs
 * out. The event's kind (auto hire, return or join) picks the accent colour, icon, title and
 * description. When the navigator is wider than it is tall, the portrait and name sit in a left
 * column and the rest in a right column; otherwise they stack. All translatable text is set in
 * `retranslateFn`, which runs once before the card is shown. A one-second interval lowers a shared
 * counter shown in the badge and closes the card at zero, and the OK button cancels that interval
 * and closes the card at once.
 */
#include "widgets/dialogs/recruitment_notice.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "async/event_loop.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "widgets/entry_widgets.hpp"
#include "services/ai/hosted_dialog_utils.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th::recruitment_notice {

using namespace dialog_kit;

namespace {

enum class Kind { autoHire, returns, joins };

// The auto-recruit flag is checked first, so an event that is both auto-recruited and a return
// counts as `autoHire`.
Kind kindOf(const OfficerRecruitmentEvent& e) {
    if (e.isAutoRecruit) return Kind::autoHire;
    return e.isReturn ? Kind::returns : Kind::joins;
}

// Builds a pill label: the text uses the full colour, the background uses the same colour at alpha
// 40 and the border uses it at alpha 120.
QLabel* infoChip(QWidget* parent, const QString& name, const QColor& color) {
    return label(parent, name,
                 QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                " padding: 2px 10px; font-size: 12px;")
                     .arg(color.name(), cssRgba(color, 40), cssRgba(color, 120)),
                 false);
}

}  // namespace

async::Task<void> show(QWidget* context, OfficerRecruitmentEvent event) {
    auto* nav = Navigator::of(context);
    // Without a navigator for `context`, nothing is built and the task completes at once.
    if (!nav) co_return;
    const QString name = QStringLiteral("recruitmentNotice");
    // The kind is worked out once; the accent, the icon and every text choice in `retranslateFn`
    // branch on it, in the same order: auto hire, then return, then join.
    const Kind kind = kindOf(event);
    const QColor accent = QColor::fromRgba(kind == Kind::autoHire  ? 0xFFE6A84F
                                           : kind == Kind::returns ? 0xFF5C9CE6
                                                                   : 0xFF6EC48A);
    const QString icon = kind == Kind::autoHire  ? QStringLiteral("person_search")
                         : kind == Kind::returns ? QStringLiteral("keyboard_return")
                                                 : QStringLiteral("person_add");
    // The orientation is fixed when the notice opens. It sets the card width (460 or 340), the
    // portrait size (80 or 60) and which of the two body layouts is built below.
    const bool landscape = nav->width() > nav->height();
    auto* card = new DialogCard(name, landscape ? 460 : 340);
    card->setProperty("landscape", landscape);
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(20, 16, 20, 14);
    outer->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(tintedIconCircle(card, icon, accent, 34, 20));
    auto* title = label(card, name + "Title",
                        QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(accent.name()));
    header->addWidget(title, 1);
    auto* badge = label(card, name + "Countdown",
                        QStringLiteral("color: %1; background: rgba(44,24,16,160); border-radius: 11px;"
                                       " padding: 2px 9px; font-weight: bold; font-size: 12px;")
                            .arg(accent.name()),
                        false);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    outer->addLayout(header);

    // Only the body scrolls; the header and the button row stay outside it. Stretch 1 gives the
    // scroll area whatever height is left.
    auto* scroll = new GrowScrollArea(card);
    auto* body = new QWidget;
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // The officer's picture cropped to fill a rounded square, or a silhouette when it cannot be loaded.
    auto* portrait = new Portrait(body, event.officer.avatarPath,
                                  {.size = landscape ? 80 : 60,
                                   .cornerRadius = 8,
                                   .margin = 0,
                                   .frame = QColor::fromRgba(0xFF8B6914),
                                   .frameWidth = 1,
                                   .iconColor = palette::mutedText,
                                   .iconScale = 2.0 / 3});
    portrait->setObjectName(QStringLiteral("recruitmentPortrait"));
    // True when the portrait fell back to the silhouette.
    portrait->setProperty("silhouette", !portrait->hasPicture());
    auto* officerName = label(body, name + "Name", QStringLiteral("font-weight: bold; font-size: 15px;"), false);
    auto* description = label(body, name + "Description", QStringLiteral("color: #BCA58A;"));

    // Chips appear only for an auto hire that carries a cost; the loyalty chip also needs a
    // loyalty value. The chip pointers stay null otherwise, and `retranslateFn` tests them before
    // dereferencing `e.cost` or `e.loyalty`, so neither optional is read unless it is set.
    const bool showChips = kind == Kind::autoHire && event.cost.has_value();
    QLabel* costChip = nullptr;
    QLabel* loyaltyChip = nullptr;
    QHBoxLayout* chips = nullptr;
    if (showChips) {
        chips = new QHBoxLayout;
        chips->setSpacing(8);
        costChip = infoChip(body, name + "Cost", QColor::fromRgba(0xFFE6A84F));
        chips->addWidget(costChip);
        if (event.loyalty) {
            loyaltyChip = infoChip(body, name + "Loyalty", QColor::fromRgba(0xFF5C9CE6));
            chips->addWidget(loyaltyChip);
        }
        chips->addStretch();
    }

    // The ability row: four items spread evenly, a label above a value in a tinted circle.
    struct Ability {
        const char* key;
        int value;
        QRgb color;
    };
    // The loop below and `abilityLabels` both assume exactly four entries; adding an ability means
    // changing all three together.
    const Ability abilities[] = {{"Force", event.officer.force, 0xFFEF6B6B},
                                 {"Command", event.officer.command, 0xFF5C9CE6},
                                 {"Intelligence", event.officer.intelligence, 0xFFBB86FC},
                                 {"Politics", event.officer.politics, 0xFF6EC48A}};
    auto* abilityRow = new QHBoxLayout;
    QLabel* abilityLabels[4];
    for (int i = 0; i < 4; ++i) {
        const QColor c = QColor::fromRgba(abilities[i].color);
        auto* item = new QVBoxLayout;
        item->setSpacing(4);
        abilityLabels[i] = label(body, name + abilities[i].key + "Label",
                                 QStringLiteral("color: #BCA58A; font-size: 12px;"), false);
        abilityLabels[i]->setAlignment(Qt::AlignCenter);
        auto* value = label(body, name + abilities[i].key,
                            QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 18px;"
                                           " font-weight: bold;")
                                .arg(c.name(), cssRgba(c, 45), cssRgba(c, 110)),
                            false);
        value->setFixedSize(36, 36);
        value->setAlignment(Qt::AlignCenter);
        // The numbers are set once here; only the labels above them are translated.
        value->setText(QString::number(abilities[i].value));
        item->addWidget(abilityLabels[i], 0, Qt::AlignHCenter);
        item->addWidget(value, 0, Qt::AlignHCenter);
        // A stretch before each item plus one after the last gives five equal gaps, which spaces
        // the four items evenly across the row.
        abilityRow->addStretch();
        abilityRow->addLayout(item);
    }
    abilityRow->addStretch();

    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(10);
    // Landscape puts portrait and name in a left column and the description, chips and abilities
    // in a right column with stretch 1. Portrait mode puts the portrait beside the name and
    // description, with chips and abilities below at full width.
    if (landscape) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* left = new QVBoxLayout;
        left->setSpacing(6);
        left->addWidget(portrait, 0, Qt::AlignHCenter);
        officerName->setAlignment(Qt::AlignCenter);
        left->addWidget(officerName, 0, Qt::AlignHCenter);
        left->addStretch();
        auto* right = new QVBoxLayout;
        right->setSpacing(10);
        right->addWidget(description);
        if (chips) right->addLayout(chips);
        right->addLayout(abilityRow);
        right->addStretch();
        row->addLayout(left);
        row->addLayout(right, 1);
        bv->addLayout(row);
    } else {
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        top->addWidget(portrait, 0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        names->addWidget(officerName);
        names->addWidget(description);
        names->addStretch();
        top->addLayout(names, 1);
        bv->addLayout(top);
        if (chips) bv->addLayout(chips);
        bv->addLayout(abilityRow);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = filledButton(card, name + "Ok",
                            QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #8B6914, stop:1 #A07828)"));
    buttons->addWidget(ok);
    outer->addLayout(buttons);

    // Fixed when the notice first shows: a later change of the mode does not shorten or lengthen it.
    auto remaining = std::make_shared<int>(HostedDialogUtils::isHostedPlayerMode() ? kHostedSeconds : kSeconds);
    auto timer = std::make_shared<async::Timer>();
    // The guard becomes null once the card is destroyed, which the tick uses to notice that the
    // notice is already gone.
    QPointer<DialogCard> guard(card);
    // The timer is cancelled before closing so that no tick runs against a card that is being
    // closed.
    QObject::connect(ok, &QPushButton::clicked, card, [card, timer] {
        timer->cancel();
        closeWithout(card);
    });

    // `retranslateFn` captures by value, so it keeps its own copy of the event and of each widget
    // pointer.
    const OfficerRecruitmentEvent e = event;
    auto* abilityForce = abilityLabels[0];
    auto* abilityCommand = abilityLabels[1];
    auto* abilityIntelligence = abilityLabels[2];
    auto* abilityPolitics = abilityLabels[3];
    card->retranslateFn = [=] {
        const auto& tx = t().officer.recruit;
        title->setText(qs(kind == Kind::autoHire ? tx.titleAutomaticHire
                          : kind == Kind::returns ? tx.titleReturn
                                                  : tx.titleJoins));
        // Worked out again on every call, so the shown name follows the current locale's choice
        // among the three name forms.
        const std::string officer = localizedName(e.officer.name, e.officer.nameTrad, e.officer.nameJa);
        officerName->setText(QString::fromStdString(officer));
        const auto pattern = kind == Kind::autoHire  ? tx.descriptionAutomaticHire
                             : kind == Kind::returns ? tx.descriptionReturn
                                                     : tx.descriptionJoins;
        // The `name` and `faction` slots are filled with the localized officer name and the shown
        // faction name.
        description->setText(qs(fillText(pattern, {{"name", officer}, {"faction", shownName(e.factionName)}})));
        if (costChip) costChip->setText(qs(fillText(tx.costChip, {{"cost", std::to_string(*e.cost)}})));
        if (loyaltyChip)
            loyaltyChip->setText(qs(fillText(tx.loyaltyChip, {{"loyalty", std::to_string(*e.loyalty)}})));
        abilityForce->setText(qs(tx.forceLabel));
        abilityCommand->setText(qs(tx.commandLabel));
        abilityIntelligence->setText(qs(tx.intelligenceLabel));
        abilityPolitics->setText(qs(tx.politicsLabel));
        ok->setText(qs(tx.button));
        // The texts can change length when the language changes, so the scroll area is asked to
        // measure itself again.
        scroll->updateGeometry();
    };
    card->retranslate();
    // The badge first shows the full count, for example "10s", before the first tick one second
    // later.
    badge->setText(QString::number(*remaining) + "s");

    // The card is handed to the navigator before the interval starts, so the first tick always
    // follows the showing.
    auto pending = nav->showDialog(card, barrier(false));
    // The tick holds the timer weakly: the timer's own record must not keep it alive.
    std::weak_ptr<async::Timer> weakTimer = timer;
    *timer = async::setInterval(1000, [guard, remaining, weakTimer, badge] {
        // The lock returns null once the shared timer has been released; the tick then still runs
        // but cannot cancel itself.
        auto self = weakTimer.lock();
        // The card was closed some other way, for example by the button, so the interval stops
        // without touching the badge.
        if (!guard) {
            if (self) self->cancel();
            return;
        }
        *remaining -= 1;
        // Starting from 10, the first tick shows "9s" and the tenth shows "0s"; the clamp keeps a
        // negative count from being shown.
        badge->setText(QString::number(std::max(*remaining, 0)) + "s");
        // The tenth tick of a 10-second count brings the counter to 0, which stops the interval
        // and closes the card.
        if (*remaining < 1) {
            if (self) self->cancel();
            // Its own route closes, even under another dialog opened meanwhile.
            closeWithout(guard);
        }
    });
    co_await pending;
    // Also stops the interval when the route ended some other way; the timer stays alive until
    // here because the coroutine frame holds it.
    timer->cancel();
}

}  // namespace th::recruitment_notice
