/*
 * Builds and shows the march confirmation card: the officer's portrait and name, origin and
 * destination boxes, the road length and day estimate, the route's city names, and buttons that
 * close the dialog with the chosen action. The static MarchConfirmationDialog helpers supply these
 * values. The card measures totalDistance once in its constructor and passes it to estimatedDays
 * and pathLengthText on every rebuild, while actions decides which buttons follow Cancel. show
 * sizes the card from the context's screen and completes with the pressed button's action.
 */
#include "widgets/dialogs/march_confirmation_dialog.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "game/components/army_component.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "widgets/entry_widgets.hpp"
#include "services/path_finding_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/troop_text.hpp"

namespace th {

namespace {

using namespace dialog_kit;

// Linear search by city index; null when the route names a city that the list lacks, which
// pathString turns into a placeholder name.
const City* findCity(const std::vector<City>& cities, int idx) {
    for (const auto& c : cities)
        if (c.idx == idx) return &c;
    return nullptr;
}


// Per-action button styling: object name, icon name and fill colour.
struct ButtonLook {
    const char* name;
    const char* icon;
    const char* fill;
};

// The cancel case only ends the switch; actions() never yields cancel, and the Cancel button is
// built separately as a text button.
ButtonLook lookOf(MarchConfirmAction a) {
    switch (a) {
        case MarchConfirmAction::march: return {"marchConfirmMarch", "check", "#8B6914"};
        case MarchConfirmAction::attack: return {"marchConfirmAttack", "gps_fixed", "#8B3030"};
        case MarchConfirmAction::intercept: return {"marchConfirmIntercept", "sports_kabaddi", "#8B6914"};
        case MarchConfirmAction::retire: return {"marchConfirmRetire", "home", "#5C4020"};
        case MarchConfirmAction::cancel: break;
    }
    return {"marchConfirmCancel", "", ""};
}

// Reads the current locale on each call, so a rebuild after a language change shows the new texts.
std::string_view buttonText(MarchConfirmAction a) {
    const auto& m = t().battle.march;
    switch (a) {
        case MarchConfirmAction::march: return m.confirmMarchButton;
        case MarchConfirmAction::attack: return m.attackButton;
        case MarchConfirmAction::intercept: return m.interceptButton;
        case MarchConfirmAction::retire: return m.retireButton;
        case MarchConfirmAction::cancel: break;
    }
    return m.cancelButton;
}

// The dialog card itself; all of its content lives in one child widget that rebuild() replaces
// whole.
class MarchConfirmCard : public DialogCard {
public:
    MarchConfirmCard(MarchConfirmationRequest request, int width, int maxHeight)
        : DialogCard(QStringLiteral("marchConfirm"), width), m_request(std::move(request)), m_maxHeight(maxHeight) {
        // The drawn road line is cached by the route finder; asking once here is enough.
        m_distance = MarchConfirmationDialog::totalDistance(m_request);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // Every retranslation rebuilds the whole content, so texts, elided values and the button
        // rows are all recomputed in the new language.
        retranslateFn = [this] { rebuild(); };
        rebuild();
    }

private:
    void rebuild() {
        // The old content is hidden at once so it no longer shows in the card, and the event loop
        // frees it afterwards.
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        const auto& m = t().battle.march;
        m_content = new QWidget(this);
        layout()->addWidget(m_content);
        auto* outer = new QVBoxLayout(m_content);
        outer->setContentsMargins(20, 18, 20, 16);
        outer->setSpacing(12);
        // Only the details scroll; the buttons are added to outer below the scroll area and stay
        // visible.
        auto* scroll = bodyScroll(m_content, QStringLiteral("marchConfirmBody"));
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);

        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        const Officer& officer = m_request.officer;
        // The officer's name in the current locale, chosen from its three stored forms.
        const QString nameText = QString::fromStdString(localizedName(officer.name, officer.nameTrad, officer.nameJa));
        // Cut to a circle; the first character of the name when the picture cannot be loaded.
        auto* portrait = new Portrait(
            body, officer.avatarPath,
            {.size = 40,
             .ground = QColor(0x5C, 0x40, 0x20),
             .frame = palette::gold,
             .frameWidth = 1.5,
             .fallbackText = nameText.left(1),
             .fallbackTextSize = 18,
             .fallbackColor = palette::lightText});
        portrait->setObjectName(QStringLiteral("marchConfirmPortrait"));
        header->addWidget(portrait);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* officerName = label(body, QStringLiteral("marchConfirmOfficer"),
                                  QStringLiteral("font-weight: bold; font-size: 16px; color: #D4A574;"), false);
        officerName->setText(nameText);
        auto* under = label(body, QStringLiteral("marchConfirmOfficerLabel"),
                            QStringLiteral("color: #BCA58A; font-size: 12px;"), false);
        under->setText(qs(m.labelUnderTheOfficersName));
        names->addWidget(officerName);
        names->addWidget(under);
        header->addLayout(names, 1);
        v->addLayout(header);

        // True only when the target has a faction and it is the player's, the same test as in
        // actions(); here it picks between the two destination colours.
        const bool own = m_request.targetFactionId && *m_request.targetFactionId == m_request.playerFactionId;
        auto* ends = new QHBoxLayout;
        ends->setSpacing(10);
        ends->addWidget(endBox(body, "marchConfirmFrom", "location_on", m.originLabel,
                               m_request.fromCity.displayName(), palette::lightText),
                        1);
        ends->addWidget(endBox(body, "marchConfirmTo", "flag", m.destinationLabel, m_request.toCity.displayName(),
                               own ? QColor::fromRgba(0xFF6EC48A) : QColor::fromRgba(0xFFEF6B6B)),
                        1);
        v->addLayout(ends);

        // The day count from the distance cached in the constructor, followed by the locale's unit
        // text.
        const std::string dayText =
            std::to_string(MarchConfirmationDialog::estimatedDays(m_request, m_distance)) + std::string(m.dayUnitAfterTheNumber);
        v->addWidget(infoRow(body, "marchConfirmLength", "alt_route", m.pathLengthLabel,
                             MarchConfirmationDialog::pathLengthText(m_request, m_distance)));
        v->addWidget(infoRow(body, "marchConfirmDays", "schedule", m.estimatedTimeLabel, dayText));

        auto* routeBox = new QFrame(body);
        routeBox->setObjectName(QStringLiteral("marchConfirmRouteBox"));
        routeBox->setStyleSheet(QStringLiteral("QFrame#marchConfirmRouteBox { background: rgba(0,0,0,60);"
                                               " border: 1px solid rgba(212,165,116,90); border-radius: 8px; }"));
        auto* rv = new QVBoxLayout(routeBox);
        rv->setContentsMargins(12, 10, 12, 10);
        rv->setSpacing(6);
        auto* rh = new QHBoxLayout;
        rh->setSpacing(6);
        rh->addWidget(iconLabel(routeBox, QStringLiteral("map"), palette::gold, 16));
        auto* routeTitle = label(routeBox, QStringLiteral("marchConfirmRouteTitle"),
                                 QStringLiteral("font-weight: bold; color: #D4A574;"), false);
        routeTitle->setText(qs(m.routeBoxTitle));
        rh->addWidget(routeTitle, 1);
        rv->addLayout(rh);
        auto* route = label(routeBox, QStringLiteral("marchConfirmRoute"), QStringLiteral("font-size: 13px;"));
        route->setText(QString::fromStdString(MarchConfirmationDialog::pathString(m_request)));
        rv->addWidget(route);
        v->addWidget(routeBox);
        scroll->setWidget(body);
        outer->addWidget(scroll);

        // The buttons stay below the scrolling part and wrap onto further rows when they do not fit.
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(8);
        // The width the buttons can use: the card width minus outer's 20-pixel left and right
        // margins.
        const int room = width() - 40;
        std::vector<QPushButton*> all;
        // Cancel always comes first, then the actions in the order actions() returns them; each
        // button closes the dialog with its own action.
        auto* cancel = textButton(m_content, QStringLiteral("marchConfirmCancel"));
        cancel->setText(qs(m.cancelButton));
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { closeWith(this, MarchConfirmAction::cancel); });
        all.push_back(cancel);
        for (MarchConfirmAction a : MarchConfirmationDialog::actions(m_request)) {
            const ButtonLook look = lookOf(a);
            auto* b = filledButton(m_content, QString::fromLatin1(look.name), QString::fromLatin1(look.fill));
            b->setIcon(QIcon(Icons::pixmap(QString::fromLatin1(look.icon), 16, QColor(0xFF, 0xF5, 0xE6))));
            b->setText(qs(buttonText(a)));
            QObject::connect(b, &QPushButton::clicked, this, [this, a] { closeWith(this, a); });
            all.push_back(b);
        }
        // A new row starts whenever the next button would pass room. With room 380 and widths 120,
        // 150, 140: used becomes 128; 128 + 8 + 150 = 286 fits, so used becomes 286; 286 + 8 + 140
        // = 434 > 380, so the third button opens a second row.
        QHBoxLayout* row = nullptr;
        int used = 0;
        for (auto* b : all) {
            const int w = b->sizeHint().width();
            if (!row || used + 8 + w > room) {
                row = new QHBoxLayout;
                row->setSpacing(8);
                // The leading stretch pushes each row's buttons to the right edge.
                row->addStretch();
                buttons->addLayout(row);
                used = 0;
            }
            row->addWidget(b);
            used += w + 8;
        }
        outer->addLayout(buttons);
        // The body may take the card's maximum height less the buttons and 46 pixels, which is
        // outer's 18 + 16 margins plus its 12 spacing, but never less than 80. With m_maxHeight
        // 660 and buttons 40 high, that gives 660 - 40 - 46 = 574.
        const int buttonsHeight = buttons->sizeHint().height();
        fitScrollHeight(scroll, body, width() - 42, std::max(80, m_maxHeight - buttonsHeight - 46));
        m_content->show();
    }

    // One end of the route: an icon and caption above the bold city name, drawn in valueColor and
    // cut with an ellipsis to half the row; the tooltip keeps the full name.
    QWidget* endBox(QWidget* parent, const char* name, const char* icon, std::string_view caption,
                    const std::string& value, const QColor& valueColor) {
        auto* box = new QFrame(parent);
        box->setObjectName(QString::fromLatin1(name) + "Box");
        box->setStyleSheet(QStringLiteral("QFrame#%1Box { background: rgba(0,0,0,50); border-radius: 8px; }")
                               .arg(QString::fromLatin1(name)));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(10, 8, 10, 8);
        v->setSpacing(3);
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        h->addWidget(iconLabel(box, QString::fromLatin1(icon), palette::mutedText, 14));
        auto* cap = label(box, QString::fromLatin1(name) + "Label", QStringLiteral("color: #BCA58A; font-size: 12px;"),
                          false);
        cap->setText(qs(caption));
        h->addWidget(cap, 1);
        v->addLayout(h);
        auto* text = label(box, QString::fromLatin1(name),
                           QStringLiteral("font-weight: bold; font-size: 14px; color: %1;").arg(valueColor.name()),
                           false);
        const QString full = QString::fromStdString(value);
        // Half of the inner width after the 10-pixel gap between the two boxes, less 22. A
        // 420-wide card gives (420 - 40 - 10) / 2 - 22 = 163 pixels.
        const int room = (width() - 40 - 10) / 2 - 22;
        text->setText(text->fontMetrics().elidedText(full, Qt::ElideRight, room));
        text->setToolTip(full);
        v->addWidget(text);
        return box;
    }

    // An icon followed by one wrapping label that reads caption, colon, value.
    QWidget* infoRow(QWidget* parent, const char* name, const char* icon, std::string_view caption,
                     const std::string& value) {
        auto* row = new QWidget(parent);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(2, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(iconLabel(row, QString::fromLatin1(icon), palette::gold, 16));
        auto* text = label(row, QString::fromLatin1(name), {}, true);
        text->setText(qs(caption) + QStringLiteral(": ") + QString::fromStdString(value));
        h->addWidget(text, 1);
        return row;
    }

    MarchConfirmationRequest m_request;
    int m_maxHeight;
    double m_distance = 0;
    QPointer<QWidget> m_content;
};

}  // namespace

// Measures the detailed road line the route finder returns for the marching faction between
// fromCity and toCity by summing the straight lengths of its segments; the route list only gates
// the call. Points (0,0), (30,40), (30,100) give 50 + 60 = 110.
double MarchConfirmationDialog::totalDistance(const MarchConfirmationRequest& request) {
    if (request.route.size() < 2 || !request.pathFinding) return 0;
    const DetailedPath points =
        request.pathFinding->getDetailedPath(request.marchingFactionId, request.fromCity.idx, request.toCity.idx);
    if (!points || points->size() < 2) return 0;
    double sum = 0;
    for (std::size_t i = 1; i < points->size(); ++i)
        sum += std::hypot((*points)[i].x - (*points)[i - 1].x, (*points)[i].y - (*points)[i - 1].y);
    return sum;
}

int MarchConfirmationDialog::estimatedDays(const MarchConfirmationRequest& request, double distance) {
    // An empty route is no march at all: 0 days rather than a negative count.
    if (request.route.size() < 2) return request.route.empty() ? 0 : static_cast<int>(request.route.size()) - 1;
    // The map's pace: an army covers kBaseSpeed map pixels per second of running game time at speed 1,
    // and a game day lasts one tick of 1.5 s there (both scale alike with the speed), so 300 pixels a day.
    constexpr double kPixelsPerDay = ArmyComponent::kBaseSpeed * 1.5;
    // At 300 pixels a day, a distance of 610 gives ceil(2.03) = 3 days.
    const double days = std::ceil(distance / kPixelsPerDay);
    // A zero distance rounds to 0 and is raised to 1, as is a NaN or infinite quotient, so a route
    // of two or more cities takes at least one day.
    return days < 1 || !std::isfinite(days) ? 1 : static_cast<int>(days);
}

// The distance is scaled by 0.1 for display, so 1234 pixels read as 123.4 followed by the unit.
// Without a distance, the route's city count is shown instead, for example 3 followed by the city
// count unit.
std::string MarchConfirmationDialog::pathLengthText(const MarchConfirmationRequest& request, double distance) {
    const auto& m = t().battle.march;
    if (distance > 0) return formatOneDecimal(distance * 0.1) + std::string(m.distanceUnitAfterTheNumber);
    return std::to_string(request.route.size()) + std::string(m.cityCountUnitAfterTheNumber);
}

// Joins the route's cities in order with arrows; a city index missing from cities gets the
// locale's placeholder name.
std::string MarchConfirmationDialog::pathString(const MarchConfirmationRequest& request) {
    std::string out;
    for (std::size_t i = 0; i < request.route.size(); ++i) {
        if (i > 0) out += " → ";
        const City* c = findCity(request.cities, request.route[i]);
        out += c ? c->displayName() : std::string(t().battle.march.nameOfARouteCityThatIsNotInCities);
    }
    return out;
}

// A reroute offers a single button: march toward an own city, attack otherwise. A new order puts
// the optional choice first: an own target with canRetire gives retire then march, and a foreign
// one with canIntercept gives intercept then attack.
std::vector<MarchConfirmAction> MarchConfirmationDialog::actions(const MarchConfirmationRequest& request) {
    const bool own = request.targetFactionId && *request.targetFactionId == request.playerFactionId;
    if (request.isReroute) return {own ? MarchConfirmAction::march : MarchConfirmAction::attack};
    std::vector<MarchConfirmAction> out;
    if (own) {
        if (request.canRetire) out.push_back(MarchConfirmAction::retire);
        out.push_back(MarchConfirmAction::march);
    } else {
        if (request.canIntercept) out.push_back(MarchConfirmAction::intercept);
        out.push_back(MarchConfirmAction::attack);
    }
    return out;
}

async::Task<std::optional<MarchConfirmAction>> MarchConfirmationDialog::show(QWidget* context,
                                                                             MarchConfirmationRequest request) {
    // Without a navigator the card is never built and the task ends with no answer.
    auto* nav = Navigator::of(context);
    if (!nav) co_return std::nullopt;
    // 85% of the context width clamped to 320..420 pixels; the height cap leaves 40 pixels of the
    // screen free.
    const int width = clampedWidth(context, 0.85, 320, 420);
    auto* card = new MarchConfirmCard(std::move(request), width, screenHeight(context) - 40);
    auto pending = nav->showDialogFor<MarchConfirmAction>(card, barrier(false));
    co_return co_await pending;
}

}  // namespace th
