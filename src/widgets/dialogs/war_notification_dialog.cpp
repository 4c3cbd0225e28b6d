/*
 * Builds a card telling of a war declaration or a ceasefire between two factions, shows it through
 * showHostableNotice and completes once that notice has closed. The card has a header with an
 * icon, a title and a countdown badge, then a message, then the two names as chips around a middle
 * icon, then an OK button. All texts are set inside retranslateFn rather than at creation, so each
 * redraw of the card fills them in the current language. The OK button and the notice's expiry
 * share one wrapped close callback, which runs at most once whichever of them comes first.
 */
#include "widgets/dialogs/war_notification_dialog.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "widgets/countdown_badge.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/hostable_dialog.hpp"
#include "widgets/dialogs/request_dialogs.hpp"

namespace th::war_notification_dialog {

using namespace dialog_kit;

async::Task<void> show(QWidget* context, std::string firstName, std::string secondName, bool isDeclaration,
                       std::function<void()> onClose, std::string playerFactionName) {
    const QString name = QStringLiteral("warNotification");
    // One accent colour, chosen by the kind of notice, tints the icon, title, badge and middle
    // icon alike.
    const QColor accent = QColor::fromRgba(isDeclaration ? 0xFFEF6B6B : 0xFF6EC48A);
    auto* card = new DialogCard(name, 380);
    // Records the kind of notice on the card as a Qt dynamic property that can be read back from
    // the card.
    card->setProperty("declaration", isDeclaration);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 18, 22, 14);
    v->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(tintedIconCircle(card, isDeclaration ? QStringLiteral("warning") : QStringLiteral("handshake"),
                                       accent));
    auto* title = label(card, name + "Title",
                        QStringLiteral("font-weight: bold; font-size: 17px; color: %1;").arg(accent.name()));
    header->addWidget(title, 1);
    // The badge counts down from 5 on its own; the delay that closes the notice is the
    // kAutoAnswerMs passed to showHostableNotice below.
    header->addWidget(new CountdownBadge(5, accent, card), 0, Qt::AlignVCenter);
    v->addLayout(header);

    auto* message = label(card, name + "Message", QStringLiteral("font-size: 15px;"));
    v->addWidget(message);
    auto* parties = new QHBoxLayout;
    parties->setSpacing(10);
    parties->addStretch();
    // The chips start empty; retranslateFn gives them their names.
    auto* firstChip = chip(card, name + "First", {});
    auto* secondChip = chip(card, name + "Second", {});
    parties->addWidget(firstChip);
    auto* middle = iconLabel(card, isDeclaration ? QStringLiteral("bolt") : QStringLiteral("compare_arrows"), accent, 20);
    middle->setObjectName(name + (isDeclaration ? "Bolt" : "Arrows"));
    parties->addWidget(middle);
    parties->addWidget(secondChip);
    parties->addStretch();
    v->addLayout(parties);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = filledButton(card, name + "Ok",
                            QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #8B6914, stop:1 #A07828)"));
    row->addWidget(ok);
    v->addLayout(row);

    // The button and the expiry share one callback that runs at most once.
    auto once = std::make_shared<std::function<void()>>(std::move(onClose));
    // The callback is moved out and its slot cleared before it runs, so a second trigger finds the
    // slot empty and returns. For example, a tap on OK and then the expiry runs onClose once. An
    // empty onClose makes both a no-op.
    auto fireOnce = [once] {
        if (!*once) return;
        auto callback = std::move(*once);
        *once = nullptr;
        callback();
    };
    // The card is the connection's context, so the connection goes away with the card; the card
    // closes first, then the callback runs.
    QObject::connect(ok, &QPushButton::clicked, card, [card, fireOnce] {
        closeWithout(card);
        fireOnce();
    });
    // Captures the names, the flag and the child widget pointers by value; the widgets are
    // children of the card that holds this function.
    card->retranslateFn = [=] {
        const auto& tx = t();
        // The pronoun follows the language, so the names are substituted at every drawing.
        const std::string first = request_dialogs::nameOrPronoun(firstName, playerFactionName);
        const std::string second = request_dialogs::nameOrPronoun(secondName, playerFactionName);
        title->setText(qs(isDeclaration ? tx.war.outbreak.titleDeclaration : tx.war.ceasefire.titleCeasefire));
        const auto text = isDeclaration ? tx.war.outbreak.messageDeclaration : tx.war.ceasefire.messageCeasefire;
        // The template's "first" and "second" placeholders take the same strings the chips show.
        message->setText(qs(fillText(text, {{"first", first}, {"second", second}})));
        firstChip->setText(QString::fromStdString(first));
        secondChip->setText(QString::fromStdString(second));
        ok->setText(qs(tx.war.button));
    };
    // Runs the function once now, so the card is filled before it is shown.
    card->retranslate();
    // The same fireOnce is handed over for the expiry, so an automatic close and a button tap
    // cannot both run onClose.
    auto pending = showHostableNotice(context, card, request_dialogs::kAutoAnswerMs, fireOnce);
    co_await pending;
}

}  // namespace th::war_notification_dialog
