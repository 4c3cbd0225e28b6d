/*
 * Runs the civil-officer appointment for one city in two steps. show opens a notice when the city
 * already has a civil officer, and otherwise a list of the faction's standby officers sorted by
 * politics; CivilAppointmentCard builds both and rebuilds its content on each language change.
 * Tapping a candidate closes the list and detaches confirmAppointment, which asks for confirmation
 * on a second card. After a yes, liveRefusal checks the officer, the city's owner and the vacancy
 * again, and either onAppoint runs or a warning appears. The static helpers supply the rows and
 * the politics bands, labels and colours.
 */
#include "widgets/dialogs/civil_appointment_dialog.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

using namespace dialog_kit;


// A frame whose public onTap runs on a left-button release inside it. The callback is copied
// before the call, because the tap closes the card the row belongs to.
class TapRow : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) {
            auto fn = onTap;
            fn();
        }
    }
};

// Everything the confirmation step needs, copied out of the list card before that card closes: the
// city as it was when show ran, the faction, the shared game state and the callback.
struct Appointment {
    City city;
    int factionId = 0;
    std::shared_ptr<GameState> gameState;
    std::function<void(const Officer&)> onAppoint;
};

// Shows a warning overlay on context without setting a duration.
void warn(QWidget* context, const std::string& text) {
    QuickMessageOverlay::show(context, QString::fromStdString(text),
                              {.icon = QStringLiteral("warning"), .backgroundColor = QColor::fromRgba(0xDDFF9800)});
}

/// The reason the appointment can no longer be made, checked against the game as it is now; empty
/// when it still can. Game time runs while the confirmation is open.
std::string liveRefusal(const Appointment& a, const Officer& officer) {
    // Dereferences the game state unchecked; confirmAppointment returns before it gets here when
    // the state is null.
    const auto& gs = *a.gameState;
    const std::string who = officer.displayName();
    const std::string city = a.city.displayName();
    const auto state = gs.officerStates.find(officer.id);
    // The officer must still be known, in the faction, employed and on standby. Any one of these
    // failing refuses the appointment.
    if (state == gs.officerStates.end() || state->second.factionId != a.factionId ||
        state->second.employmentStatus != OfficerEmploymentStatus::employed ||
        state->second.taskStatus != OfficerTaskStatus::standby) {
        return byLocale(who + " 已不是待命武将，任命取消", who + " 已不是待命武將，任命取消",
                        who + "は待機中ではないため、任命を中止しました",
                        who + " is no longer on standby; appointment cancelled");
    }
    // Checked against the city's live state, not against the snapshot held in the Appointment.
    const auto cityState = gs.getCityState(a.city.idx);
    if (!cityState || cityState->factionId != a.factionId) {
        return byLocale(city + " 已不属于本势力，任命取消", city + " 已不屬於本勢力，任命取消",
                        city + "は自勢力の城ではなくなったため、任命を中止しました",
                        city + " no longer belongs to your faction; appointment cancelled");
    }
    // Checked last, so an officer who left standby is reported before a city that has been filled
    // since.
    if (!gs.getCivilOfficersInCity(a.city.idx).empty()) {
        return byLocale(city + " 已有内政官，任命取消", city + " 已有內政官，任命取消",
                        city + "には既に内政官がいるため、任命を中止しました",
                        city + " already has a civil officer; appointment cancelled");
    }
    return {};
}

// Builds the confirmation card and waits for its answer. Only an explicit yes with a game state
// goes on to liveRefusal. A refusal becomes a warning on the navigator; otherwise onAppoint
// receives the officer. The Appointment and the Officer come by value because this coroutine
// outlives the list card that starts it.
async::Task<void> confirmAppointment(QPointer<Navigator> nav, Appointment a, Officer officer) {
    // The navigator may already be gone; the QPointer then reads null.
    if (!nav) co_return;
    // 80 % of the navigator's width, held between 280 and 400.
    const int width = clampedWidth(nav, 0.8, 280, 400);
    auto* card = new DialogCard(QStringLiteral("civilConfirm"), width);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 16, 20, 14);
    v->setSpacing(12);
    const QColor accent(0x6E, 0xC4, 0x8A);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(iconLabel(card, QStringLiteral("engineering"), accent, 22));
    auto* title = label(card, QStringLiteral("civilConfirmTitle"),
                        QStringLiteral("font-weight: bold; font-size: 17px; color: #D4A574;"), false);
    header->addWidget(title, 1);
    v->addLayout(header);
    auto* question = label(card, QStringLiteral("civilConfirmQuestion"));
    v->addWidget(question);
    auto* box = new QFrame(card);
    box->setObjectName(QStringLiteral("civilConfirmBox"));
    box->setStyleSheet(QStringLiteral("QFrame#civilConfirmBox { background: rgba(0,0,0,60); border: 1px solid"
                                      " rgba(110,196,138,90); border-radius: 8px; }"));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(12, 10, 12, 10);
    bv->setSpacing(4);
    auto* cityLine = label(box, QStringLiteral("civilConfirmCityLine"), QStringLiteral("color: #BCA58A;"));
    auto* politicsLine = label(box, QStringLiteral("civilConfirmPoliticsLine"), QStringLiteral("color: #BCA58A;"));
    auto* statusLine = label(box, QStringLiteral("civilConfirmStatusLine"), QStringLiteral("color: #BCA58A;"));
    bv->addWidget(cityLine);
    bv->addWidget(politicsLine);
    bv->addWidget(statusLine);
    v->addWidget(box);
    const auto [cancel, ok] = addAnswerRow(v, card, QStringLiteral("civilConfirmCancel"),
                                           QStringLiteral("civilConfirmConfirm"), QStringLiteral("#2E6B3E"));
    // The names and the politics figure are turned into strings once and captured by value. Only
    // the templates around them follow a language change.
    const std::string who = officer.displayName();
    const std::string where = a.city.displayName();
    const std::string p = std::to_string(officer.politics);
    card->retranslateFn = [=] {
        const auto& c = t().city.civil;
        title->setText(qs(c.title2));
        question->setText(qs(fillText(c.question, {{"officer", who}, {"city", where}})));
        cityLine->setText(qs(fillText(c.cityLine, {{"city", where}})));
        politicsLine->setText(qs(fillText(c.politicsLine, {{"p", p}})));
        statusLine->setText(qs(fillText(c.statusLine, {{"officer", who}})));
        cancel->setText(qs(c.cancelButton));
        ok->setText(qs(c.confirmButton));
    };
    card->retranslate();
    // The result is an optional bool, and it stays empty when the card closes without an answer.
    auto pending = nav->showDialogFor<bool>(card, barrier(true));
    const std::optional<bool> answer = co_await pending;
    // Anything but an explicit yes ends here: false, no answer at all, or a missing game state.
    if (answer != std::optional<bool>(true) || !a.gameState) co_return;
    if (const std::string refusal = liveRefusal(a, officer); !refusal.empty()) {
        // nav is checked again because the wait may have outlasted the navigator.
        if (nav) warn(nav, refusal);
        co_return;
    }
    // The officer is the one captured when the row was built; liveRefusal has just confirmed that
    // his live state still allows the appointment.
    if (a.onAppoint) a.onAppoint(officer);
}

// One card whose content is either the notice or the candidate list, chosen afresh on each rebuild
// from the city's live civil officers. m_cityState is the snapshot taken in show and supplies only
// the city index for that lookup.
class CivilAppointmentCard : public DialogCard {
public:
    CivilAppointmentCard(const QString& name, int width, int maxHeight, Appointment appointment,
                         CityState cityState)
        : DialogCard(name, width), m_a(std::move(appointment)), m_cityState(std::move(cityState)),
          m_maxHeight(maxHeight) {
        // The card's own layout holds only the current content widget, so rebuild can swap the
        // content out whole.
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // Set before the first rebuild, so a language change repeats the choice between notice and
        // list.
        retranslateFn = [this] { rebuild(); };
        rebuild();
    }

private:
    void rebuild() {
        // The old content is hidden now and deleted on the event loop. The QPointer reads null if
        // that content has already been destroyed.
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = new QWidget(this);
        layout()->addWidget(m_content);
        // Checked on every rebuild, so a city that has gained a civil officer switches the card to
        // the notice at the next language change.
        const auto current =
            CityCivilAppointmentDialog::currentCivilOfficers(m_a.city, m_cityState, *m_a.gameState);
        // The notice names only the first of the current civil officers.
        if (!current.empty()) buildNotice(current.front());
        else buildList();
        m_content->show();
    }

    void buildNotice(const CityCivilAppointmentDialog::OfficerDisplayInfo& first) {
        const auto& c = t().city.civil;
        const std::string city = m_a.city.displayName();
        auto* v = new QVBoxLayout(m_content);
        v->setContentsMargins(20, 16, 20, 14);
        v->setSpacing(12);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(iconLabel(m_content, QStringLiteral("info"), palette::gold, 22));
        auto* title = label(m_content, QStringLiteral("civilNoticeTitle"),
                            QStringLiteral("font-weight: bold; font-size: 17px; color: #D4A574;"));
        title->setText(qs(fillText(c.noticeTitle, {{"city", city}})));
        header->addWidget(title, 1);
        v->addLayout(header);
        auto* message = label(m_content, QStringLiteral("civilNoticeMessage"));
        message->setText(qs(fillText(c.noticeMessage, {{"city", city}, {"officer", first.officer.displayName()}})));
        v->addWidget(message);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* ok = textButton(m_content, QStringLiteral("civilNoticeClose"), QStringLiteral("#D4A574"));
        ok->setText(qs(c.closeButton));
        // This button and the list's close button both close the card without a result.
        QObject::connect(ok, &QPushButton::clicked, this, [this] { closeWithout(this); });
        row->addWidget(ok);
        v->addLayout(row);
    }

    // Lays out the header with the title and close button, the prompt, then a scroll area of
    // candidate tiles or an empty-state block. The scroll area's height is fitted to the room left
    // under m_maxHeight.
    void buildList() {
        const auto& c = t().city.civil;
        auto* v = new QVBoxLayout(m_content);
        v->setContentsMargins(0, 0, 0, 12);
        v->setSpacing(8);
        auto* header = new QFrame(m_content);
        header->setObjectName(QStringLiteral("civilListHeader"));
        header->setStyleSheet(QStringLiteral("QFrame#civilListHeader { background: rgba(0,0,0,70);"
                                             " border-top-left-radius: 12px; border-top-right-radius: 12px;"
                                             " border-bottom: 1px solid rgba(139,105,20,160); }"));
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(16, 10, 8, 10);
        h->addWidget(iconLabel(header, QStringLiteral("engineering"), QColor(0x6E, 0xC4, 0x8A), 20));
        auto* title = label(header, QStringLiteral("civilListTitle"),
                            QStringLiteral("font-weight: bold; font-size: 16px; color: #D4A574;"));
        title->setText(qs(fillText(c.listTitle, {{"city", m_a.city.displayName()}})));
        h->addWidget(title, 1);
        auto* close = iconCloseButton(header, QStringLiteral("civilListClose"), 30, 18, qs(t().common.closeButtonTooltip));
        QObject::connect(close, &QPushButton::clicked, this, [this] { closeWithout(this); });
        h->addWidget(close);
        v->addWidget(header);
        auto* prompt = label(m_content, QStringLiteral("civilListPrompt"), QStringLiteral("color: #BCA58A;"));
        prompt->setText(qs(c.prompt2));
        prompt->setContentsMargins(16, 0, 16, 0);
        v->addWidget(prompt);
        auto* scroll = bodyScroll(m_content, QStringLiteral("civilListBody"));
        auto* body = new QWidget;
        auto* bv = new QVBoxLayout(body);
        bv->setContentsMargins(12, 0, 12, 0);
        bv->setSpacing(6);
        const auto candidates = CityCivilAppointmentDialog::availableOfficers(m_a.factionId, *m_a.gameState);
        if (candidates.empty()) {
            auto* empty = new QWidget(body);
            empty->setObjectName(QStringLiteral("civilListEmpty"));
            auto* ev = new QVBoxLayout(empty);
            ev->setContentsMargins(0, 18, 0, 18);
            ev->addWidget(iconLabel(empty, QStringLiteral("person_off"), palette::mutedText, 32), 0,
                          Qt::AlignHCenter);
            auto* text = label(empty, QStringLiteral("civilListEmptyText"), QStringLiteral("color: #BCA58A;"));
            text->setAlignment(Qt::AlignCenter);
            text->setText(qs(c.noCandidate));
            ev->addWidget(text);
            bv->addWidget(empty);
        }
        // This loop adds nothing when the empty-state block was added, so the two never mix.
        for (const auto& row : candidates) bv->addWidget(tile(body, row));
        scroll->setWidget(body);
        v->addWidget(scroll);
        // The fixed part is the header, the prompt, the layout's two 8 px gaps and its 12 px
        // bottom margin. A header of 50 and a prompt of 20 give 98, so a 640 px cap leaves 542 for
        // the scroll area, and never less than 80.
        const int fixedPart = header->sizeHint().height() + prompt->sizeHint().height() + 8 * 2 + 12;
        fitScrollHeight(scroll, body, width() - 2, std::max(80, m_maxHeight - fixedPart));
    }

    // Builds one tappable row: a portrait, the name, the current city when there is one, politics
    // and intelligence, and a rating chip in the politics band's colour.
    QWidget* tile(QWidget* parent, const CityCivilAppointmentDialog::OfficerDisplayInfo& row) {
        const auto& c = t().city.civil;
        const Officer& o = row.officer;
        // From here on the local t shadows the translation accessor, so translations are read
        // through c, which was taken before.
        auto* t = new TapRow;
        t->setParent(parent);
        const QString name = QStringLiteral("civilCandidate_%1").arg(o.id);
        t->setObjectName(name);
        t->setCursor(Qt::PointingHandCursor);
        t->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(61,36,21,200); border: 1px solid"
                                        " rgba(212,165,116,80); border-radius: 8px; }"
                                        "QFrame#%1:hover { border: 1px solid #D4A574; }")
                             .arg(name));
        auto* h = new QHBoxLayout(t);
        h->setContentsMargins(8, 6, 10, 6);
        h->setSpacing(10);
        // The first character of the name when the picture cannot be loaded.
        auto* portrait = new Portrait(t, o.avatarPath,
                                      {.size = 40,
                                       .cornerRadius = 6,
                                       .margin = 0,
                                       .ground = QColor(0x5C, 0x40, 0x20),
                                       .frame = QColor(),
                                       .fallbackText = QString::fromStdString(o.displayName()).left(1),
                                       .fallbackTextSize = 18,
                                       .fallbackColor = palette::lightText,
                                       .prescaled = true});
        portrait->setObjectName(QStringLiteral("civilTilePortrait"));
        h->addWidget(portrait);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        auto* nameLabel = label(t, QStringLiteral("civilCandidateName"), QStringLiteral("font-weight: bold;"), false);
        nameLabel->setText(QString::fromStdString(o.displayName()));
        first->addWidget(nameLabel);
        // An officer without a city, or whose city is missing from the game state, gets no
        // location text.
        if (row.currentCity) {
            auto* where = label(t, QStringLiteral("civilCandidateLocation"),
                                QStringLiteral("color: #BCA58A; font-size: 11px;"), false);
            where->setText(qs(fillText(c.location, {{"city", row.currentCity->displayName()}})));
            first->addWidget(where);
        }
        first->addStretch();
        texts->addLayout(first);
        auto* abilities = label(t, QStringLiteral("civilCandidateAbilities"),
                                QStringLiteral("color: #BCA58A; font-size: 12px;"), false);
        const std::string p = std::to_string(o.politics);
        const std::string i = std::to_string(o.intelligence);
        abilities->setText(QString::fromStdString(byLocale("政治: " + p + " | 智力: " + i, "政治: " + p + " | 智力: " + i,
                                                           "政治: " + p + " | 知力: " + i,
                                                           "Politics: " + p + " | Intelligence: " + i)));
        texts->addWidget(abilities);
        h->addLayout(texts, 1);
        // One band colour sets the chip's text, background and border.
        const QColor band = CityCivilAppointmentDialog::politicsColor(o.politics);
        auto* chip = label(t, QStringLiteral("civilCandidateRating"),
                           QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 9px;"
                                          " padding: 1px 8px; font-size: 12px; font-weight: bold;")
                               .arg(band.name(), cssRgba(band, 38), cssRgba(band, 77)),
                           false);
        chip->setText(QString::fromStdString(
            CityCivilAppointmentDialog::politicsLabel(o.politics, LocaleSettings::currentLocale())));
        h->addWidget(chip, 0, Qt::AlignVCenter);
        // The officer is copied into the lambda, so the tap still works after the candidates
        // vector is gone.
        const Officer officer = o;
        t->onTap = [this, officer] { pick(officer); };
        return t;
    }

    /// Closes the list and, in the same step, opens the confirmation for the officer.
    void pick(const Officer& officer) {
        // The navigator and the appointment are taken before closeWithout, while the card is still
        // open.
        QPointer<Navigator> nav(Navigator::of(this));
        Appointment a = m_a;
        closeWithout(this);
        // Detached, so pick returns at once; the coroutine owns its copies of the appointment and
        // the officer.
        async::detach(confirmAppointment(nav, std::move(a), officer));
    }

    Appointment m_a;
    CityState m_cityState;
    // The height cap computed in show; buildList subtracts the fixed parts from it.
    int m_maxHeight;
    QPointer<QWidget> m_content;
};

}  // namespace

// Adds one row per civil officer id in the city that is known both in officers and in
// officerStates; unknown ids are skipped. Every row carries the given city as its location.
std::vector<CityCivilAppointmentDialog::OfficerDisplayInfo> CityCivilAppointmentDialog::currentCivilOfficers(
    const City& city, const CityState& cityState, const GameState& gameState) {
    std::vector<OfficerDisplayInfo> rows;
    for (int id : gameState.getCivilOfficersInCity(cityState.cityIdx)) {
        const auto o = gameState.officers.find(id);
        if (o == gameState.officers.end() || !gameState.officerStates.contains(id)) continue;
        rows.push_back({o->second, city});
    }
    return rows;
}

// Lists the faction's employed standby officers, each with his current city when that city exists,
// highest politics first. stable_sort keeps the officerStates order among equals, so politics 85,
// 92, 85 come out as 92 and then the two 85s in their stored order.
std::vector<CityCivilAppointmentDialog::OfficerDisplayInfo> CityCivilAppointmentDialog::availableOfficers(
    int factionId, const GameState& gameState) {
    std::vector<OfficerDisplayInfo> rows;
    for (const auto& [id, s] : gameState.officerStates) {
        if (s.factionId != factionId || s.employmentStatus != OfficerEmploymentStatus::employed ||
            s.taskStatus != OfficerTaskStatus::standby)
            continue;
        // Looked up by the state's officerId, not by the map key.
        const auto o = gameState.officers.find(s.officerId);
        if (o == gameState.officers.end()) continue;
        std::optional<City> where;
        if (s.cityIdx) {
            if (const auto c = gameState.cities.find(*s.cityIdx); c != gameState.cities.end()) where = c->second;
        }
        rows.push_back({o->second, where});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.officer.politics > b.officer.politics; });
    return rows;
}

// Bands of ten from 90 down: 95 is band 0, 80 band 1, 61 band 3, and anything below 60 is band 4.
// politicsLabel and politicsColor index five-entry arrays with the result, which stays within 0 to
// 4.
int CityCivilAppointmentDialog::politicsBand(int politics) {
    if (politics >= 90) return 0;
    if (politics >= 80) return 1;
    if (politics >= 70) return 2;
    if (politics >= 60) return 3;
    return 4;
}

// Reads the rating words for the locale that is passed in. For example, 85 gives the second word,
// r.outstanding.
std::string CityCivilAppointmentDialog::politicsLabel(int politics, AppLocale locale) {
    const auto& r = translationsFor(locale).faction.rating;
    const std::string_view words[] = {r.excellent, r.outstanding, r.good, r.average, r.poor};
    return std::string(words[politicsBand(politics)]);
}

// Uses the same bands: politics 72 is band 2 and takes the third colour.
QColor CityCivilAppointmentDialog::politicsColor(int politics) {
    static const QRgb colors[] = {0xFFBB86FC, 0xFF5C9CE6, 0xFF6EC48A, 0xFFE6A84F, 0xFF9C8672};
    return QColor::fromRgba(colors[politicsBand(politics)]);
}

// Returns at once without a navigator or a game state. The notice's width is held between 300 and
// 420, the list's between 320 and 440, both from 85 % of the context's width. The height cap is 80
// % of the screen height.
async::Task<void> CityCivilAppointmentDialog::show(QWidget* context, const City& city, const CityState& cityState,
                                                   int factionId, std::shared_ptr<GameState> gameState,
                                                   std::function<void(const Officer&)> onAppoint) {
    auto* nav = Navigator::of(context);
    if (!nav || !gameState) co_return;
    // Settles the card's name and width at show time; the card checks the same condition again on
    // each rebuild.
    const bool notice = !currentCivilOfficers(city, cityState, *gameState).empty();
    const int width = notice ? clampedWidth(context, 0.85, 300, 420) : clampedWidth(context, 0.85, 320, 440);
    const int maxHeight = static_cast<int>(0.8 * screenHeight(context));
    auto* card = new CivilAppointmentCard(notice ? QStringLiteral("civilNotice") : QStringLiteral("civilList"), width,
                                          maxHeight,
                                          Appointment{city, factionId, std::move(gameState), std::move(onAppoint)},
                                          cityState);
    auto pending = nav->showDialog(card, barrier(true));
    // Completes when the list or the notice closes. A confirmation opened from the list runs on
    // its own, detached.
    co_await pending;
}

}  // namespace th
