/*
 * Builds the war, peace and joint-war request cards from shared pieces: a header with icon, title
 * and countdown badge, an optional row of two name chips, a framed info box and a reject/confirm
 * row. Each card sets its texts in `retranslateFn`, applies them once with `retranslate()`, and is
 * then passed to `showHostableDialog` with a five-second auto-close. When that time runs out, the
 * option's resolver supplies the answer. Each function returns the dialog's optional boolean
 * unchanged. Two helpers turn a faction name into the current locale's player pronoun when it
 * names the player.
 */
#include "widgets/dialogs/request_dialogs.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/icons.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "theme/style.hpp"
#include "widgets/countdown_badge.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/hostable_dialog.hpp"

namespace th::request_dialogs {

using namespace dialog_kit;

namespace {

// One accent colour per request type, used for the header icon, title, badge and the icon between
// the parties.
const QColor kWarAccent = QColor::fromRgba(0xFFEF6B6B);
const QColor kPeaceAccent = QColor::fromRgba(0xFF6EC48A);
const QColor kJointAccent = QColor::fromRgba(0xFFE6A84F);

/// The header band: a tinted icon, the title in the accent colour and the countdown badge.
QLabel* addHeader(DialogCard* card, QVBoxLayout* v, const QString& name, const QString& icon, const QColor& accent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(tintedIconCircle(card, icon, accent));
    auto* title = label(card, name + "Title",
                        QStringLiteral("font-weight: bold; font-size: 17px; color: %1;").arg(accent.name()));
    header->addWidget(title, 1);
    // The 5 given to the badge is written separately from `kAutoAnswerMs`; changing one does not
    // change the other.
    header->addWidget(new CountdownBadge(5, accent, card), 0, Qt::AlignVCenter);
    v->addLayout(header);
    // The title is returned empty so the caller can fill it in its `retranslateFn`.
    return title;
}

/// Two name chips around an icon, centred.
void addParties(DialogCard* card, QVBoxLayout* v, const QString& name, const QString& first, const QString& icon,
                const QColor& accent, const QString& second) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    // The chips are not returned; callers find them again by the object names `name + "First"` and
    // `name + "Second"`, so these names must stay in step with those lookups.
    row->addWidget(chip(card, name + "First", first));
    row->addWidget(iconLabel(card, icon, accent, 20));
    row->addWidget(chip(card, name + "Second", second));
    row->addStretch();
    v->addLayout(row);
}

/// A framed box with an information icon; returns its layout for the lines.
QVBoxLayout* addInfoBox(DialogCard* card, QVBoxLayout* v, const QString& name) {
    auto* box = new QFrame(card);
    box->setObjectName(name);
    // The selector names this frame's object name, so the box style does not reach the labels
    // inside it, which are QFrame subclasses too.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(0,0,0,60); border: 1px solid "
                                      "rgba(212,165,116,70); border-radius: 8px; }")
                           .arg(name));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(12, 10, 12, 10);
    bv->setSpacing(4);
    v->addWidget(box);
    return bv;
}

struct Buttons {
    QPushButton* reject;
    QPushButton* confirm;
};

Buttons addButtons(DialogCard* card, QVBoxLayout* v, const QString& name, const QString& confirmBackground) {
    // Wrapped in a named struct so that the `[=]` lambdas can capture both buttons as one value.
    const auto [reject, confirm] = addAnswerRow(v, card, name + "Reject", name + "Confirm", confirmBackground);
    return {reject, confirm};
}

// Auto-closes after `kAutoAnswerMs` (5000 ms). The resolver is moved in and only called when that
// time runs out.
HostableOptions<bool> answeredAfterFiveSeconds(std::function<bool()> resolver) {
    HostableOptions<bool> o;
    o.autoCloseMs = kAutoAnswerMs;
    o.resolveTimeoutResult = std::move(resolver);
    return o;
}

}  // namespace

// Read from the current translations on every call, so the result follows a language change.
std::string playerPronoun() { return std::string(t().diplomacy.playerPronoun); }

std::string nameOrPronoun(const std::string& name, const std::string& playerFactionName) {
    // With player "Wei", the name "Wei" gives the pronoun and "Shu" gives `shownName("Shu")`. The
    // empty check means that an empty name and an empty player name also give `shownName("")`, not
    // the pronoun.
    return !name.empty() && name == playerFactionName ? playerPronoun() : shownName(name);
}

async::Task<std::optional<bool>> showWarRequest(QWidget* context, std::string targetName,
                                                std::function<bool()> resolver) {
    const QString name = QStringLiteral("warRequest");
    auto* card = new DialogCard(name, 380);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 18, 22, 14);
    v->setSpacing(12);
    auto* title = addHeader(card, v, name, QStringLiteral("warning"), kWarAccent);
    auto* question = label(card, name + "Question", QStringLiteral("font-size: 15px;"));
    v->addWidget(question);
    // The chips start empty; `retranslateFn` fills the first with the pronoun and the second with
    // the target.
    addParties(card, v, name, QString(), QStringLiteral("bolt"), kWarAccent, QString());
    // Found recursively among the card's children, by the names `addParties` gave them.
    auto* youChip = card->findChild<QLabel*>(name + "First");
    auto* targetChip = card->findChild<QLabel*>(name + "Second");
    auto* box = addInfoBox(card, v, name + "Info");
    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(iconLabel(card, QStringLiteral("info"), palette::gold, 16), 0, Qt::AlignTop);
    auto* warning = label(card, name + "Warning", QStringLiteral("color: #BCA58A;"));
    boxRow->addWidget(warning, 1);
    box->addLayout(boxRow);
    auto buttons = addButtons(card, v, name, QStringLiteral("#8B3030"));
    card->retranslateFn = [=] {
        const auto& tx = t();
        title->setText(qs(tx.diplomacy.warRequest.title));
        // Worked out once per call and used for both the question line and the target chip, so the
        // two always agree.
        const std::string target = shownName(targetName);
        question->setText(qs(fillText(tx.diplomacy.warRequest.questionLine, {{"target", target}})));
        targetChip->setText(QString::fromStdString(target));
        youChip->setText(qs(tx.diplomacy.playerPronoun));
        warning->setText(qs(tx.diplomacy.warRequest.warningLine));
        buttons.reject->setText(qs(tx.diplomacy.rejectButton));
        buttons.confirm->setText(qs(tx.diplomacy.confirmButton));
    };
    card->retranslate();
    // Each request card is built the same way and differs only in layout, texts and the resolver
    // passed here.
    auto pending = showHostableDialog<bool>(context, card, answeredAfterFiveSeconds(std::move(resolver)));
    co_return co_await pending;
}

async::Task<std::optional<bool>> showPeaceRequest(QWidget* context, std::string firstName, std::string secondName,
                                                  std::function<bool()> resolver, LiveText prompt) {
    const QString name = QStringLiteral("peaceRequest");
    auto* card = new DialogCard(name, 380);
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(22, 18, 22, 14);
    outer->setSpacing(12);
    auto* title = addHeader(card, outer, name, QStringLiteral("handshake"), kPeaceAccent);
    // The body scrolls when the window is too low for it.
    auto* scroll = new GrowScrollArea(card);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto* promptLabel = label(body, name + "Prompt", QStringLiteral("font-size: 15px;"));
    v->addWidget(promptLabel);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    auto* firstChip = chip(body, name + "First", QString());
    auto* secondChip = chip(body, name + "Second", QString());
    row->addWidget(firstChip);
    row->addWidget(iconLabel(body, QStringLiteral("compare_arrows"), kPeaceAccent, 20));
    row->addWidget(secondChip);
    row->addStretch();
    v->addLayout(row);
    auto* terms = new QFrame(body);
    terms->setObjectName(name + "Terms");
    // The selector spells out `name + "Terms"` literally, so the two must change together for the
    // box to keep its style.
    terms->setStyleSheet(QStringLiteral("QFrame#peaceRequestTerms { background: rgba(0,0,0,60); border: 1px solid "
                                        "rgba(212,165,116,70); border-radius: 8px; }"));
    auto* tv = new QVBoxLayout(terms);
    tv->setContentsMargins(12, 10, 12, 10);
    tv->setSpacing(4);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(iconLabel(terms, QStringLiteral("info"), palette::gold, 16));
    auto* heading = label(terms, name + "TermsHeading", QStringLiteral("font-weight: bold;"));
    headingRow->addWidget(heading, 1);
    tv->addLayout(headingRow);
    QLabel* termLines[3];
    // Three fixed term lines named Term1 to Term3; the texts come from three separate translation
    // entries.
    for (int i = 0; i < 3; ++i) {
        termLines[i] = label(terms, name + "Term" + QString::number(i + 1), QStringLiteral("color: #BCA58A;"));
        tv->addWidget(termLines[i]);
    }
    v->addWidget(terms);
    v->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto buttons = addButtons(card, outer, name, QStringLiteral("#2E6B3E"));
    auto* t1 = termLines[0];
    auto* t2 = termLines[1];
    auto* t3 = termLines[2];
    card->retranslateFn = [=] {
        const auto& tx = t();
        title->setText(qs(tx.diplomacy.peaceRequest.title));
        // `prompt` is called on every retranslation, so the caller's text is built again in the
        // current language.
        promptLabel->setText(QString::fromStdString(prompt()));
        firstChip->setText(QString::fromStdString(shownName(firstName)));
        secondChip->setText(QString::fromStdString(shownName(secondName)));
        heading->setText(qs(tx.diplomacy.peaceRequest.termsHeading));
        t1->setText(qs(tx.diplomacy.peaceRequest.firstTerm));
        t2->setText(qs(tx.diplomacy.peaceRequest.secondTerm));
        t3->setText(qs(tx.diplomacy.peaceRequest.thirdTerm));
        buttons.reject->setText(qs(tx.diplomacy.rejectButton));
        // This confirm label comes from a different entry than the war request's.
        buttons.confirm->setText(qs(tx.diplomacy.confirmButton2));
        scroll->updateGeometry();
    };
    card->retranslate();
    auto pending = showHostableDialog<bool>(context, card, answeredAfterFiveSeconds(std::move(resolver)));
    co_return co_await pending;
}

async::Task<std::optional<bool>> showJointWarRequest(QWidget* context, LiveText message, LiveText consequence,
                                                     LiveText agreeLabel) {
    const QString name = QStringLiteral("jointWarRequest");
    auto* card = new DialogCard(name, 400);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 18, 22, 14);
    v->setSpacing(12);
    auto* title = addHeader(card, v, name, QStringLiteral("group"), kJointAccent);
    auto* messageLabel = label(card, name + "Message", QStringLiteral("font-size: 15px;"));
    v->addWidget(messageLabel);
    auto* consequenceLabel = label(card, name + "Consequence", QStringLiteral("color: #BCA58A; font-size: 13px;"));
    v->addWidget(consequenceLabel);
    auto buttons = addButtons(card, v, name, QStringLiteral("#8B6914"));
    // Message, consequence and the agree label come from the caller's live texts; only the title
    // and reject label are read from the translation table here.
    card->retranslateFn = [=] {
        messageLabel->setText(QString::fromStdString(message()));
        consequenceLabel->setText(QString::fromStdString(consequence()));
        buttons.confirm->setText(QString::fromStdString(agreeLabel()));
        title->setText(qs(t().diplomacy.jointWar.jointWarDialogTitle));
        buttons.reject->setText(qs(t().diplomacy.jointWar.rejectButton));
    };
    card->retranslate();
    // Unanswered, the request counts as refused: the computer's own wait gives "no" as well.
    auto pending = showHostableDialog<bool>(context, card, answeredAfterFiveSeconds([] { return false; }));
    co_return co_await pending;
}

}  // namespace th::request_dialogs
