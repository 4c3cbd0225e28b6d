// The officer menu's form for a prisoner: loyalty, the chance of winning him over, and recruit, release
// and execute for a prisoner of the player's faction.
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "models/game_state.hpp"
#include "services/captured_officer_service.hpp"
#include "services/game_time_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/officer_menu_parts.hpp"

namespace th::officer_menu {

using namespace dialog_kit;

namespace {

// The success-rate row uses kBlueText for its icon and its text. The cooldown row uses kOrangeText
// for both. kRed styles the warning icon, the confirm button and the execute card, so each icon
// matches the text beside it.
const QColor kBlueText = QColor::fromRgba(0xFF64B5F6);
const QColor kOrangeText = QColor::fromRgba(0xFFFFA726);
const QColor kRed = QColor::fromRgba(0xFFF44336);

// Gives 0 when no time service was passed. The cooldown is then measured against day 0.
int today(const MenuArgs& args) { return args.timeService ? args.timeService->getCurrentDay() : 0; }

/// The success chance as a whole percent, cut toward zero from the double product (71 gives 28).
int successPercent(double rate) { return static_cast<int>(std::trunc(rate * 100.0)); }

std::string intText(int v) { return std::to_string(v); }

/// The prisoner as the game holds him now, when he is still a prisoner of `factionId`.
std::optional<OfficerState> livePrisonerOf(const GameState& state, int officerId, int factionId) {
    // Looks the officer up in the game state as it is now, rather than trusting the OfficerState
    // carried in the menu arguments. The actions run after the menu has closed, and that copy was
    // taken when it opened.
    const auto it = state.officerStates.find(officerId);
    if (it == state.officerStates.end()) return std::nullopt;
    // The status and the holding faction must both match. An officer whose status is no longer
    // captured, or who is now held by another faction, gives nullopt.
    if (it->second.employmentStatus != OfficerEmploymentStatus::captured || it->second.factionId != factionId)
        return std::nullopt;
    // The result is returned by value, so later changes to the game state do not reach the
    // caller's copy.
    return it->second;
}

// Exactly one day picks the singular text and any other count picks the plural one. For example, 3
// fills {days} with "3". Both the recruit attempt and the cooling card's tap use this.
void cooldownToast(const QPointer<QWidget>& context, int days) {
    toast(context, fillText(days == 1 ? t().officer.captive.cooldownToastOne : t().officer.captive.cooldownToast, {{"days", intText(days)}}), QStringLiteral("timer"),
          QColor::fromRgba(0xFF9E9E9E));
}

// Runs after the menu has closed, so it checks again that the officer is still the player's
// prisoner and is not cooling down. Each failed check ends in a toast and leaves the game state
// untouched.
void attemptRecruitCaptive(MenuArgs args) {
    if (!args.gameState) return;
    const std::string name = args.officer.displayName();
    const auto live = livePrisonerOf(*args.gameState, args.officer.id, args.faction.id);
    if (!live) {
        warningToast(args.context, fillText(t().officer.msg.notYourPrisoner, {{"name", name}}));
        return;
    }
    CapturedOfficerService service(args.gameState);
    const int day = today(args);
    // A wait of 1 day or more blocks the attempt, and 0 or less lets it through. The menu hides
    // the recruit card while cooling, but its figures were read when it opened, so the check is
    // repeated against today.
    if (const int days = CapturedOfficerService::cooldownDaysLeft(*live, day); days >= 1) {
        cooldownToast(args.context, days);
        return;
    }
    // The service gets today's day together with the officer and faction ids. Its result says
    // whether the recruit succeeded and what rate was used.
    const RecruitCapturedResult result = service.attemptRecruit(day, args.officer.id, args.faction.id);
    if (result.success) {
        // Refreshes before the success toast.
        if (args.callbacks.onRefresh) args.callbacks.onRefresh();
        toast(args.context, fillText(t().officer.msg.recruited, {{"name", name}}), QStringLiteral("celebration"),
              QColor::fromRgba(0xFF4CAF50));
        return;
    }
    // Shows the loyalty the service reports after the attempt when it gives one. Otherwise it
    // falls back to the value read just before the attempt.
    const int loyalty = result.loyalty.value_or(live->loyalty);
    toast(args.context,
          fillText(t().officer.msg.refused, {{"name", name},
                                             {"percent", intText(successPercent(result.successRate))},
                                             {"loyalty", intText(loyalty)}}),
          QStringLiteral("thumb_down"), QColor::fromRgba(0xDDFF9800));
    // Refreshes after a refusal too, since the result can carry a new loyalty.
    if (args.callbacks.onRefresh) args.callbacks.onRefresh();
}

void releaseCaptive(MenuArgs args) {
    if (!args.gameState) return;
    const std::string name = args.officer.displayName();
    // Uses the same guard as recruiting. Only a prisoner still held by the player's faction is
    // released; in any other case a warning toast appears and nothing changes.
    if (!livePrisonerOf(*args.gameState, args.officer.id, args.faction.id)) {
        warningToast(args.context, fillText(t().officer.msg.notYourPrisoner, {{"name", name}}));
        return;
    }
    CapturedOfficerService(args.gameState).releaseCaptive(args.officer.id);
    if (args.callbacks.onRefresh) args.callbacks.onRefresh();
    toast(args.context, fillText(t().officer.msg.released, {{"name", name}}), QStringLiteral("lock_open"));
}

/// Opens the execution confirmation and returns at once. Game time runs while it is open, so the
/// confirm button looks at the prisoner again.
void executeCaptive(MenuArgs args) {
    auto* nav = Navigator::of(args.context);
    // With no navigator no confirmation can be shown, so the tap does nothing.
    if (!nav) return;
    // The name is read once. The question and every later toast use the name as it was when the
    // confirmation opened.
    const std::string name = args.officer.displayName();
    auto* card = new DialogCard(QStringLiteral("executeConfirm"), clampedWidth(args.context, 0.8, 260, 320));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 20, 22, 14);
    v->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(card, QStringLiteral("warning"), kRed, 24));
    auto* title = label(card, QStringLiteral("executeConfirmTitle"), QStringLiteral("font-weight: bold; font-size: 17px;"));
    header->addWidget(title, 1);
    v->addLayout(header);
    auto* question = label(card, QStringLiteral("executeConfirmQuestion"));
    v->addWidget(question);
    // The confirm button is built by the factory, so it can take the red text colour and bold
    // weight that the cancel button lacks.
    const auto [cancel, confirm] = addConfirmRow(v, card, QStringLiteral("executeConfirmCancel"), [card] {
        auto* b = textButton(card, QStringLiteral("executeConfirmConfirm"), kRed.name());
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton { font-weight: bold; }"));
        return b;
    });
    // Both buttons close the card first. Cancel does nothing more.
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeWithout(card); });
    // args and name are captured by value, so the handler still holds them long after
    // executeCaptive has returned.
    QObject::connect(confirm, &QPushButton::clicked, card, [card, args, name] {
        closeWithout(card);
        if (!args.gameState) return;
        // A prisoner who has gone meanwhile gets the same warning as recruit and release, and is
        // not executed.
        if (!livePrisonerOf(*args.gameState, args.officer.id, args.faction.id)) {
            warningToast(args.context, fillText(t().officer.msg.notYourPrisoner, {{"name", name}}));
            return;
        }
        CapturedOfficerService(args.gameState).executeCaptive(args.officer.id);
        if (args.callbacks.onRefresh) args.callbacks.onRefresh();
        toast(args.context, fillText(t().officer.msg.executed, {{"name", name}}), QStringLiteral("warning"),
              QColor::fromRgba(0xDDD32F2F));
    });
    // Sets every text of the confirmation. It is called just below to fill the first texts.
    card->retranslateFn = [=] {
        title->setText(qs(t().officer.captive.confirmationTitle));
        question->setText(qs(fillText(t().officer.captive.confirmationQuestion, {{"name", name}})));
        cancel->setText(qs(t().common.cancelButtonOfTheConfirmation));
        confirm->setText(qs(t().officer.captive.confirmButton));
    };
    card->retranslate();
    // The confirmation's result is not awaited. The coroutine is detached, and the buttons'
    // handlers do all the work.
    async::detach(nav->showDialog(card, barrier(true)));
}

// One loyalty band. It holds a pointer to a member of OfficerCaptiveTexts rather than the text
// itself, so the menu reads the text from t() whenever it sets its labels. The colour styles the
// hint label.
struct Hint {
    std::string_view OfficerCaptiveTexts::*text;
    QColor color;
};

// The bands are below 50, 50 to 79, and 80 or more. For example, loyalty 65 picks
// hintLoyalty50To79, and loyalty 80 picks hintLoyalty80OrMore.
Hint hintFor(int loyalty) {
    if (loyalty < 50) return {&OfficerCaptiveTexts::hintLoyaltyBelow50, QColor::fromRgba(0xFF66BB6A)};
    if (loyalty < 80) return {&OfficerCaptiveTexts::hintLoyalty50To79, QColor::fromRgba(0xFFFFA726)};
    return {&OfficerCaptiveTexts::hintLoyalty80OrMore, QColor::fromRgba(0xFFEF5350)};
}

// Every figure shown comes from args.officerState, read once here. The menu does not update while
// it is open. The "officer_menu" pause reason is removed on the early return and again after the
// dialog closes.
async::Task<void> runCapturedMenu(MenuArgs args) {
    auto timeService = args.timeService;
    auto* nav = Navigator::of(args.context);
    if (!nav || !args.gameState) {
        // Removes the pause reason even though no menu was shown, so it does not stay behind.
        if (timeService) timeService->removePauseReason("officer_menu");
        co_return;
    }
    const GameState& state = *args.gameState;
    const OfficerState& s = args.officerState;
    std::optional<Faction> captor;
    // The captor is copied only when the officer has a factionId that is still present in
    // factions. Otherwise the captor line is left out.
    if (s.factionId) {
        if (const auto it = state.factions.find(*s.factionId); it != state.factions.end()) captor = it->second;
    }
    // Only a prisoner of the player's faction gets the success rate, the cooldown and the action
    // cards. Any other captor gets a note instead.
    const bool heldByPlayer = s.factionId && *s.factionId == args.faction.id;
    const int daysToWait = CapturedOfficerService::cooldownDaysLeft(s, today(args));
    const bool cooling = daysToWait > 0;
    // The rate depends only on loyalty and is cut to whole percent. The recruit card's subtitle
    // and the rate row both show this same figure.
    const int percent = successPercent(CapturedOfficerService::calculateSuccessRate(s.loyalty));
    const Hint hint = hintFor(s.loyalty);

    auto* card = new DialogCard(QStringLiteral("capturedOfficerMenu"), clampedWidth(args.context, 0.85, 280, 360));
    // The QPointer becomes null once the card is deleted. close therefore does nothing if a tap
    // arrives after the card is gone.
    QPointer<QWidget> guard(card);
    auto close = [guard] {
        if (guard) closeWithout(guard);
    };
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(buildPortrait(card, args.officer.avatarPath, 52, palette::mutedText, true), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    auto* name = label(card, QStringLiteral("capturedOfficerName"), QStringLiteral("font-weight: bold; font-size: 17px;"));
    words->addWidget(name);
    auto* badge = new QFrame(card);
    badge->setObjectName(QStringLiteral("capturedOfficerBadgeFrame"));
    badge->setStyleSheet(QStringLiteral("QFrame#capturedOfficerBadgeFrame { background: rgba(158,158,158,50);"
                                        " border: 1px solid #9E9E9E; border-radius: 9px; }"));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(6, 2, 8, 2);
    badgeRow->setSpacing(4);
    badgeRow->addWidget(iconLabel(badge, QStringLiteral("lock"), QColor::fromRgba(0xFFBDBDBD), 13));
    auto* badgeText = label(badge, QStringLiteral("capturedOfficerBadge"), QStringLiteral("color: #BDBDBD; font-size: 12px;"),
                            false);
    badgeRow->addWidget(badgeText);
    words->addWidget(badge, 0, Qt::AlignLeft);
    QLabel* captorLine = nullptr;
    if (captor) {
        captorLine = label(card, QStringLiteral("capturedOfficerCaptor"), QStringLiteral("color: #BCA58A; font-size: 12px;"));
        words->addWidget(captorLine);
    }
    header->addLayout(words, 1);
    auto* closeButton = new QPushButton(card);
    closeButton->setObjectName(QStringLiteral("capturedOfficerClose"));
    closeButton->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 20, palette::mutedText)));
    closeButton->setFixedSize(32, 32);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    QObject::connect(closeButton, &QPushButton::clicked, card, close);
    header->addWidget(closeButton, 0, Qt::AlignTop);
    v->addLayout(header);

    // The stretches at both ends centre the widgets. The trailing stretch is always the last item,
    // and the cooldown insertions below rely on that.
    auto centredRow = [card](std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch();
        for (auto* w : widgets) row->addWidget(w);
        row->addStretch();
        return row;
    };
    auto* loyaltyText = label(card, QStringLiteral("capturedOfficerLoyalty"), {}, false);
    auto* hintText = label(card, QStringLiteral("capturedOfficerHint"),
                           QStringLiteral("font-size: 12px; color: %1;").arg(hint.color.name()), false);
    v->addLayout(centredRow({iconLabel(card, QStringLiteral("favorite"), QColor::fromRgba(0xFFEF5350), 16), loyaltyText,
                             hintText}));
    QLabel* rateText = nullptr;
    QLabel* cooldownText = nullptr;
    if (heldByPlayer) {
        rateText = label(card, QStringLiteral("capturedOfficerSuccessRate"),
                         QStringLiteral("color: %1;").arg(kBlueText.name()), false);
        std::initializer_list<QWidget*> rateRow = {iconLabel(card, QStringLiteral("casino"), kBlueText, 16), rateText};
        auto* row = centredRow(rateRow);
        if (cooling) {
            cooldownText = label(card, QStringLiteral("capturedOfficerCooldown"),
                                 QStringLiteral("color: %1;").arg(kOrangeText.name()), false);
            // count() - 1 is the trailing stretch, so each insert lands just before it, after the
            // rate text. Starting from stretch, icon, rate, stretch (count 4), the spacing goes in
            // at 3, the timer icon at 4 and the cooldown text at 5.
            row->insertSpacing(row->count() - 1, 12);
            row->insertWidget(row->count() - 1, iconLabel(card, QStringLiteral("timer"), kOrangeText, 16));
            row->insertWidget(row->count() - 1, cooldownText);
        }
        v->addLayout(row);
    }

    auto* scroll = bodyScroll(card, QStringLiteral("capturedOfficerBody"));
    auto* body = new QWidget;
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(0, 4, 0, 0);
    bv->setSpacing(8);
    QLabel* note = nullptr;
    if (heldByPlayer) {
        using CT = OfficerCaptiveTexts;
        // Returns a callable that reads the member from t() each time it is called, rather than
        // copying the text now.
        auto text = [](std::string_view CT::*member) { return [member] { return std::string(t().officer.captive.*member); }; };
        if (cooling) {
            // While cooling, a grey timer card replaces the recruit card, and its subtitle shows
            // the days left.
            bv->addWidget(buildMenuActionCard(
                body, OfficerMenuAction{
                          .name = QStringLiteral("capturedOfficerRecruitCooling"),
                          .icon = QStringLiteral("timer"),
                          .color = QColor::fromRgba(0xFF9E9E9E),
                          .title = text(&CT::coolingTitle),
                          .subtitle = [daysToWait] {
                              // The wait is captured when the menu is built, so the subtitle keeps
                              // that number for as long as the menu is open.
                              return fillText(daysToWait == 1 ? t().officer.captive.waitingSubtitleOne : t().officer.captive.waitingSubtitle, {{"days", intText(daysToWait)}});
                          },
                          // The menu stays open and keeps its figures: it only explains the wait.
                          .onTap = [context = args.context, daysToWait] { cooldownToast(context, daysToWait); },
                      }));
        } else {
            bv->addWidget(buildMenuActionCard(
                body, OfficerMenuAction{
                          .name = QStringLiteral("capturedOfficerRecruit"),
                          .icon = QStringLiteral("person_add"),
                          .color = QColor::fromRgba(0xFF4CAF50),
                          .title = text(&CT::recruitTitle),
                          .subtitle = [percent] {
                              return fillText(t().officer.captive.recruitSubtitle, {{"percent", intText(percent)}});
                          },
                          .onTap =
                              [close, args] {
                                  // Each action card closes the menu before acting. The action
                                  // then checks the live state itself, as shown above.
                                  close();
                                  attemptRecruitCaptive(args);
                              },
                      }));
        }
        bv->addWidget(buildMenuActionCard(body, OfficerMenuAction{
                                                    .name = QStringLiteral("capturedOfficerRelease"),
                                                    .icon = QStringLiteral("lock_open"),
                                                    .color = QColor::fromRgba(0xFF2196F3),
                                                    .title = text(&CT::releaseTitle),
                                                    .subtitle = text(&CT::releaseSubtitle),
                                                    .onTap =
                                                        [close, args] {
                                                            close();
                                                            releaseCaptive(args);
                                                        },
                                                }));
        bv->addWidget(buildMenuActionCard(body, OfficerMenuAction{
                                                    .name = QStringLiteral("capturedOfficerExecute"),
                                                    .icon = QStringLiteral("warning"),
                                                    .color = kRed,
                                                    .title = text(&CT::executeTitle),
                                                    .subtitle = text(&CT::executeSubtitle),
                                                    .onTap =
                                                        [close, args] {
                                                            close();
                                                            // The execute card does not act at once. It opens
                                                            // the separate confirmation after the menu has
                                                            // closed.
                                                            executeCaptive(args);
                                                        },
                                                }));
    } else {
        // Shown only when the prisoner is held by another faction. It has no actions.
        note = label(body, QStringLiteral("capturedOfficerOtherFaction"), QStringLiteral("color: #BCA58A;"));
        note->setAlignment(Qt::AlignCenter);
        bv->addWidget(note);
    }
    scroll->setWidget(body);
    v->addWidget(scroll);

    // Copied so the retranslate lambda, which captures by value, keeps these values without
    // reaching back into args.
    const Officer officer = args.officer;
    const int loyalty = s.loyalty;
    card->retranslateFn = [=] {
        name->setText(qs(officer.displayName()));
        badgeText->setText(qs(t().officer.captive.capturedBadge));
        if (captorLine)
            captorLine->setText(qs(fillText(t().officer.captive.captorLine, {{"captor", captor->displayName()}})));
        closeButton->setToolTip(qs(t().officer.captive.closeTooltip));
        loyaltyText->setText(qs(fillText(t().officer.captive.loyalty, {{"loyalty", intText(loyalty)}})));
        hintText->setText(qs(t().officer.captive.*hint.text));
        if (rateText) rateText->setText(qs(fillText(t().officer.captive.successRate, {{"percent", intText(percent)}})));
        if (cooldownText)
            cooldownText->setText(qs(fillText(daysToWait == 1 ? t().officer.captive.cooldownOne : t().officer.captive.cooldown, {{"days", intText(daysToWait)}})));
        if (note) note->setText(qs(t().officer.captive.noteForAnotherFactionsPrisoner));
        // The body is sized to its contents first, and the scroll area then takes that height up
        // to 360. For example, a body hint of 420 gives a minimum of 360, and the rest scrolls.
        body->adjustSize();
        scroll->setMinimumHeight(std::min(body->sizeHint().height(), 360));
    };
    card->retranslate();

    auto pending = nav->showDialog(card, barrier(true));
    // Suspends until the dialog closes. Only then is the pause reason removed, so the reason stays
    // in place for as long as the menu is shown.
    co_await pending;
    if (timeService) timeService->removePauseReason("officer_menu");
}

}  // namespace

// The caller returns at once, and the detached coroutine keeps the moved arguments for the life of
// the menu.
void showCapturedOfficerMenu(MenuArgs args) { async::detach(runCapturedMenu(std::move(args))); }

}  // namespace th::officer_menu
