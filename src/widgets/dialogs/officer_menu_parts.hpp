#pragma once

// Shared by the officer menu's source files: the menu's arguments, its action card and the orders.

#include <QColor>
#include <QFrame>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_dialogs.hpp"
#include "async/task.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

class GameState;
class GameTimeService;
class TutorialService;
enum class TutorialStep;

namespace officer_menu {

/// What the menu was opened with; every order receives it by value.
struct MenuArgs {
    OfficerMenuCallbacks callbacks;
    QPointer<QWidget> context;
    Faction faction;
    std::shared_ptr<GameState> gameState;
    Officer officer;
    OfficerState officerState;
    std::shared_ptr<GameTimeService> timeService;
};

/// A frame that runs its action on a click inside it.
class TapFrame : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        m_pressed = true;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (!m_pressed) return;
        m_pressed = false;
        if (rect().contains(e->pos()) && onTap) {
            const auto tap = onTap;  // the tap may close the dialog that owns this frame
            tap();
        }
    }

private:
    bool m_pressed = false;
};

/// One entry of the menu. Texts are read when drawn, so they follow the current locale.
struct OfficerMenuAction {
    QString name;  ///< object name of the card
    QString icon;
    QColor color;
    std::function<std::string()> title;
    std::function<std::string()> subtitle;
    std::function<void()> onTap;
};

/// The tappable card of one entry: tinted icon box, bold title over the subtitle, chevron.
QFrame* buildMenuActionCard(QWidget* parent, const OfficerMenuAction& action);

/// A round portrait of `avatarPath`, a person icon when the picture is missing; grey when `greyscale`.
QWidget* buildPortrait(QWidget* parent, const std::string& avatarPath, int diameter, const QColor& glow,
                       bool greyscale = false);

/// The registered tutorial service, or null.
std::shared_ptr<TutorialService> tutorial();
/// Completes `step` when the tutorial runs and stands at it.
void completeTutorialStep(TutorialStep step);

/// A toast on the navigator of `context`; nothing when the context is gone.
void toast(const QPointer<QWidget>& context, const std::string& text, const QString& icon,
           QColor background = QColor::fromRgba(0xDD323232), int64_t durationMs = 1500);
void warningToast(const QPointer<QWidget>& context, const std::string& text);

/// The capital city of a faction: the first city named like its capital, else the first city; none
/// when the game has no city.
std::optional<int> capitalCityIdx(const GameState& state, const Faction& faction);

// The orders of the menu's entries; each runs after the menu has closed.
async::Task<void> onOfficerExpedition(MenuArgs args);
void onOfficerCivilAffairs(MenuArgs args);
void onOfficerDismissCivilAffairs(MenuArgs args);
void onOfficerDismissDiplomacy(MenuArgs args);
void onOfficerConfirmPosition(MenuArgs args);
void onOfficerDiplomacy(MenuArgs args);
/// The factions the player may post a diplomat to: others that hold a city and have none of the
/// player's diplomats yet, lowest relation value first.
std::vector<Faction> diplomatCandidates(const GameState& state);
/// The read-only details; completes when they close. Holds no pause reason.
async::Task<void> showOfficerDetailsDialog(QPointer<QWidget> context, Officer officer, OfficerState state);
/// The captured-officer menu; releases "officer_menu" when it closes.
void showCapturedOfficerMenu(MenuArgs args);

}  // namespace officer_menu
}  // namespace th
