/*
 * Builds the small modal dialogs: yes/no confirmations for exit, load and retire, a three-way
 * window-close choice, an info box and a loading card. Each is a DialogCard laid out with
 * dialog_kit helpers and shown through the Navigator found from the given widget. Every entry
 * point first looks up that navigator and returns nullopt, an empty pointer or nothing when there
 * is none. Translated texts are assigned inside a retranslateFn closure that is run once right
 * away, while caller-supplied texts are set directly. Confirmations await showDialogFor and return
 * its result; info and loading detach their show task.
 */
#include "widgets/dialogs/system_dialogs.hpp"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "app/visible_frames.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "audio/audio_manager.hpp"
#include "events/service_registry.hpp"
#include "i18n/locale_settings.hpp"
#include "services/preferences_store.hpp"
#include "services/tutorial_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th::system_dialogs {

namespace {

using namespace dialog_kit;

/// A title and a question over cancel and a filled confirming button; true/false by the buttons.
DialogCard* simpleConfirm(const QString& name, const QString& confirmBackground,
                          std::function<std::array<std::string_view, 4>()> texts) {
    // The texts callback must return title, question, confirm label and cancel label in that
    // order. Note that the structured binding below yields cancel first, so tx[2] goes to ok and
    // tx[3] to cancel.
    auto* card = new DialogCard(name, 320);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto* title = label(card, name + "Title", "font-weight: bold; font-size: 17px; color: #D4A574;");
    auto* question = label(card, name + "Question");
    v->addWidget(title);
    v->addWidget(question);
    const auto [cancel, ok] = addAnswerRow(v, card, name + "Cancel", name + "Confirm", confirmBackground);
    // The closure copies the label pointers and the texts callback. Calling retranslate() right
    // after it fills the labels, which start empty.
    card->retranslateFn = [=] {
        const auto tx = texts();
        title->setText(qs(tx[0]));
        question->setText(qs(tx[1]));
        ok->setText(qs(tx[2]));
        cancel->setText(qs(tx[3]));
    };
    card->retranslate();
    return card;
}

/// A spinner that turns once a second on the frame clock, only while it is shown.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(40, 40);
        new VisibleFrames(this, [this](int64_t now) {
            // now % 1000 spans 0–999, and times 0.36 that gives 0–359.64 degrees, so each 1000
            // units of the frame clock make one full turn. For example, now = 1250 gives 90
            // degrees.
            m_angle = static_cast<double>(now % 1000) * 0.36;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette::gold, 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // drawArc() takes sixteenths of a degree, and Qt's positive angles run counter-clockwise.
        // Negating the start angle therefore turns the 270-degree arc clockwise. At 90 degrees the
        // start is -1440.
        p.drawArc(QRectF(4, 4, 32, 32), static_cast<int>(-m_angle * 16), 270 * 16);
    }

private:
    double m_angle = 0;
};

}  // namespace

// Values are matched within 0.01; any other speed gets an empty label.
QString speedLabel(double speed) {
    if (std::abs(speed - 0.5) < 0.01) return QStringLiteral("½");
    if (std::abs(speed - 1.0) < 0.01) return QStringLiteral("1x");
    if (std::abs(speed - 2.0) < 0.01) return QStringLiteral("2x");
    if (std::abs(speed - 4.0) < 0.01) return QStringLiteral("4x");
    return {};
}

async::Task<std::optional<bool>> showExitConfirm(QWidget* context) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return std::nullopt;
    // Exit uses a solid dark-red confirm fill and the shared common cancel text.
    auto* card = simpleConfirm(QStringLiteral("exitConfirm"), QStringLiteral("#8B3030"), [] {
        const auto& c = t().common;
        return std::array{c.exitConfirmExitTitle, c.exitConfirmExitQuestion, c.exitConfirmExitConfirmingButton,
                          c.exitConfirmCancelButton};
    });
    // The result is whatever the navigator's dialog resolves with. With no navigator, the function
    // returns nullopt without building a card.
    auto pending = nav->showDialogFor<bool>(card, barrier(true));
    co_return co_await pending;
}

async::Task<std::optional<bool>> showLoadGameConfirm(QWidget* context) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return std::nullopt;
    // This reuses simpleConfirm, with a gold horizontal gradient as the confirm background and the
    // same common cancel text as exit.
    auto* card = simpleConfirm(
        QStringLiteral("loadGameConfirm"),
        QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #8B6914, stop:1 #A07828)"), [] {
            const auto& c = t().common;
            return std::array{c.exitConfirmLoadTitle, c.exitConfirmLoadQuestion, c.exitConfirmLoadConfirmingButton,
                              c.exitConfirmCancelButton};
        });
    auto pending = nav->showDialogFor<bool>(card, barrier(true));
    co_return co_await pending;
}

async::Task<std::optional<bool>> showRetireConfirm(QWidget* context, std::string capitalName, std::string cityName,
                                                   std::string officerName, std::string routeText) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return std::nullopt;
    // The green accent tints the badge icon and title, and the arrow between the two name chips.
    const QColor accent = QColor::fromRgba(0xFF6EC48A);
    auto* card = new DialogCard(QStringLiteral("retireConfirm"), 380);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 20, 22, 16);
    v->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel(card);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(QStringLiteral("home"), 22, accent));
    badge->setStyleSheet(QStringLiteral("background: rgba(110,196,138,50); border-radius: 18px;"));
    auto* title = label(card, QStringLiteral("retireConfirmTitle"),
                        QStringLiteral("font-weight: bold; font-size: 17px; color: %1;").arg(accent.name()), false);
    header->addWidget(badge);
    header->addWidget(title, 1);
    v->addLayout(header);
    auto* message = label(card, QStringLiteral("retireConfirmMessage"));
    v->addWidget(message);
    // Chips show caller-supplied names verbatim and are not retranslated. The city chip comes
    // first, then an arrow, then the capital chip.
    auto chip = [card](const std::string& text, const QString& name) {
        auto* c = label(card, name,
                        QStringLiteral("background: #3A2419; border: 1px solid #8B6914; border-radius: 11px;"
                                       " padding: 3px 12px; font-weight: 600;"),
                        false);
        c->setText(QString::fromStdString(text));
        return c;
    };
    auto* chips = new QHBoxLayout;
    chips->addStretch();
    chips->addWidget(chip(cityName, QStringLiteral("retireConfirmFrom")));
    chips->addWidget(iconLabel(card, QStringLiteral("arrow_forward"), accent, 20));
    chips->addWidget(chip(capitalName, QStringLiteral("retireConfirmTo")));
    chips->addStretch();
    v->addLayout(chips);
    auto* notes = new QFrame(card);
    notes->setObjectName(QStringLiteral("retireNotes"));
    notes->setStyleSheet(QStringLiteral("QFrame#retireNotes { background: rgba(0,0,0,60); border: 1px solid "
                                        "rgba(212,165,116,70); border-radius: 8px; }"));
    auto* nv = new QVBoxLayout(notes);
    nv->setContentsMargins(12, 10, 12, 10);
    auto* nh = new QHBoxLayout;
    nh->addWidget(iconLabel(notes, QStringLiteral("info"), palette::gold, 16));
    auto* heading = label(notes, QStringLiteral("retireConfirmNotesHeading"), QStringLiteral("font-weight: bold;"));
    nh->addWidget(heading, 1);
    nv->addLayout(nh);
    auto* disband = label(notes, QStringLiteral("retireConfirmDisband"), QStringLiteral("color: #BCA58A;"));
    auto* route = label(notes, QStringLiteral("retireConfirmRoute"), QStringLiteral("color: #BCA58A;"));
    nv->addWidget(disband);
    nv->addWidget(route);
    v->addWidget(notes);
    const auto [cancel, ok] = addAnswerRow(v, card, QStringLiteral("retireConfirmCancel"),
                                           QStringLiteral("retireConfirmConfirm"), QStringLiteral("#2E6B3E"));
    // [=] copies officerName and routeText into the closure, so they outlive this coroutine's
    // parameters. They are substituted into the message and route lines through fillText()
    // placeholders.
    card->retranslateFn = [=] {
        const auto& c = t().common;
        title->setText(qs(c.retireConfirmTitle));
        message->setText(qs(fillText(c.retireConfirmMessage, {{"officer", officerName}})));
        heading->setText(qs(c.retireConfirmNotesHeading));
        disband->setText(qs(c.retireConfirmDisbandLine));
        route->setText(qs(fillText(c.retireConfirmRouteLine, {{"route", routeText}})));
        cancel->setText(qs(c.retireConfirmCancelButton));
        ok->setText(qs(c.retireConfirmOKButton));
    };
    card->retranslate();
    auto pending = nav->showDialogFor<bool>(card, barrier(true));
    co_return co_await pending;
}

async::Task<std::optional<WindowCloseAction>> showWindowCloseConfirm(QWidget* context) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return std::nullopt;
    const QColor accent = QColor::fromRgba(0xFFE6A84F);
    auto* card = new DialogCard(QStringLiteral("windowCloseConfirm"), 380);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 22, 22, 18);
    v->setSpacing(12);
    auto* icon = new QLabel(card);
    icon->setFixedSize(64, 64);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::pixmap(QStringLiteral("exit_to_app"), 34, accent));
    icon->setStyleSheet(QStringLiteral("background: #2C1810; border: 2px solid %1; border-radius: 32px;")
                            .arg(accent.name()));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = label(card, QStringLiteral("windowCloseConfirmTitle"),
                        QStringLiteral("font-weight: bold; font-size: 18px; color: #D4A574;"));
    auto* question = label(card, QStringLiteral("windowCloseConfirmQuestion"));
    title->setAlignment(Qt::AlignCenter);
    question->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addWidget(question);
    auto* warn = new QFrame(card);
    warn->setObjectName(QStringLiteral("windowCloseWarning"));
    warn->setStyleSheet(QStringLiteral("QFrame#windowCloseWarning { background: #4A3820; border: 1px solid %1;"
                                       " border-radius: 8px; }")
                            .arg(accent.name()));
    auto* wh = new QHBoxLayout(warn);
    wh->setContentsMargins(12, 8, 12, 8);
    wh->addStretch();
    wh->addWidget(iconLabel(warn, QStringLiteral("info"), accent, 18));
    auto* warning = label(warn, QStringLiteral("windowCloseConfirmWarning"),
                          QStringLiteral("color: %1;").arg(accent.name()));
    wh->addWidget(warning);
    wh->addStretch();
    v->addWidget(warn);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* cont = new QPushButton(card);
    cont->setObjectName(QStringLiteral("windowCloseContinue"));
    cont->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #D4A574; color: #D4A574; }"));
    auto* dontSave = textButton(card, QStringLiteral("windowCloseDontSave"), QStringLiteral("#EF6B6B"));
    auto* saveExit = filledButton(card, QStringLiteral("windowCloseSaveAndExit"), QStringLiteral("#2E6B3E"));
    // All three answers get equal stretch and an Expanding horizontal policy, so they split the
    // row width evenly.
    for (auto* b : {cont, dontSave, saveExit}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(b, 1);
    }
    v->addLayout(row);
    // Each button closes the card with its own WindowCloseAction. Continue maps to cancel.
    QObject::connect(cont, &QPushButton::clicked, card, [card] { closeWith(card, WindowCloseAction::cancel); });
    QObject::connect(dontSave, &QPushButton::clicked, card,
                     [card] { closeWith(card, WindowCloseAction::exitWithoutSave); });
    QObject::connect(saveExit, &QPushButton::clicked, card,
                     [card] { closeWith(card, WindowCloseAction::saveAndExit); });
    card->retranslateFn = [=] {
        const auto& c = t().common;
        title->setText(qs(c.windowCloseConfirmTitle));
        question->setText(qs(c.windowCloseConfirmQuestion));
        warning->setText(qs(c.windowCloseConfirmWarningLine));
        cont->setText(qs(c.windowCloseConfirmContinueButton));
        dontSave->setText(qs(c.windowCloseConfirmDontSaveButton));
        saveExit->setText(buttonText(c.windowCloseConfirmSaveAndExitButton));
    };
    card->retranslate();
    // Unlike the yes/no confirmations, this dialog is shown with barrier(false).
    auto pending = nav->showDialogFor<WindowCloseAction>(card, barrier(false));
    co_return co_await pending;
}

void showInfo(QWidget* context, const std::string& message, const std::string& title) {
    auto* nav = Navigator::of(context);
    if (!nav) return;
    auto* card = new DialogCard(QStringLiteral("infoDialog"), 340);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(24, 20, 24, 14);
    v->setSpacing(12);
    auto* titleLabel = label(card, QStringLiteral("infoDialogTitle"),
                             QStringLiteral("font-weight: bold; font-size: 17px; color: #D4A574;"));
    auto* messageLabel = label(card, QStringLiteral("infoDialogMessage"));
    // The caller's title and message are fixed at creation; only the OK button text is translated.
    titleLabel->setText(QString::fromStdString(title));
    messageLabel->setText(QString::fromStdString(message));
    v->addWidget(titleLabel);
    v->addWidget(messageLabel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = textButton(card, QStringLiteral("infoDialogOk"), QStringLiteral("#D4A574"));
    row->addWidget(ok);
    v->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, card, [card] { closeWithout(card); });
    card->retranslateFn = [=] { ok->setText(qs(t().common.infoDialogOkButton)); };
    card->retranslate();
    // Nothing waits for the answer.
    async::detach(nav->showDialog(card, barrier(true)));
}

// The returned QPointer lets the caller close or check the card later, and it reads null once the
// card is destroyed. It is empty when there is no navigator.
QPointer<QWidget> showLoading(QWidget* context, const std::string& message) {
    auto* nav = Navigator::of(context);
    if (!nav) return {};
    // The fixed width is passed as 0, and the card is bounded to 220–360 px instead, so short
    // messages give a narrow card.
    auto* card = new DialogCard(QStringLiteral("loadingDialog"), 0);
    card->setMinimumWidth(220);
    card->setMaximumWidth(360);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(28, 24, 28, 22);
    v->setSpacing(14);
    v->addWidget(new Spinner(card), 0, Qt::AlignHCenter);
    auto* text = label(card, QStringLiteral("loadingDialogMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setText(QString::fromStdString(message));
    v->addWidget(text);
    // The show task is detached so the caller gets the card pointer immediately; nothing awaits
    // this dialog.
    async::detach(nav->showDialog(card, barrier(false)));
    return card;
}

}  // namespace th::system_dialogs
