#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tsl/ordered_map.h>

#include "async/task.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"

namespace th {

/// The three troop types, in the order a type chip cycles through them.
enum class TroopType { cavalry, archer, spearman };

/// The text form armies and faction reserves store ("cavalry", "archer", "spearman").
std::string_view troopTypeName(TroopType type);
/// The type of a stored text; none for any other text.
std::optional<TroopType> troopTypeFromName(std::string_view name);
/// The type's label in the current locale ("骑兵", "Cavalry", ...).
std::string troopTypeLabel(TroopType type);
/// The asset path of the type's icon.
std::string_view troopTypeIcon(TroopType type);
QColor troopTypeColor(TroopType type);
/// The type after `type` in the cycling order (spearman is followed by cavalry).
TroopType nextTroopType(TroopType type);

/// The six positions of an army, in the order troops are allocated.
enum class ArmyPosition { mainForce, vanguard, leftWing, rightWing, leftReserve, rightReserve };
inline constexpr int armyPositionCount = 6;

/// One value of the expedition answer: a troop count (or morale, total) or a troop type.
using ExpeditionValue = std::variant<int, TroopType>;
/// The expedition answer: "mainForce", "mainForceType", ... "rightReserveType", "morale", "totalTroops",
/// fourteen entries in this order.
using ExpeditionAnswer = tsl::ordered_map<std::string, ExpeditionValue>;

/// The dialog in which the player splits the faction's reserves over the six positions of a standby
/// officer's army (at most 1000 a position) and picks each position's troop type. It changes nothing in
/// the game: the caller forms the army from the answer. The reserves are those of the faction record it
/// was given.
class ExpeditionDialog : public dialog_kit::DialogCard {
public:
    ExpeditionDialog(Officer officer, Faction faction, QWidget* parent = nullptr);
    ~ExpeditionDialog() override;

    /// Opens the dialog on the navigator that holds `context` (a tap outside cancels); the answer, or none
    /// when cancelled. Answers none at once without a navigator.
    static async::Task<std::optional<ExpeditionAnswer>> show(QWidget* context, const Officer& officer,
                                                            const Faction& faction);

    static constexpr int maxTroopsPerPosition = 1000;
    static constexpr int morale = 200;

    int troops(ArmyPosition position) const { return m_troops[index(position)]; }
    TroopType troopType(ArmyPosition position) const { return m_types[index(position)]; }
    int totalTroops() const;
    /// What the current formation leaves of the faction's reserve of `type`.
    int remainingReserve(TroopType type) const;
    /// Gives the position the next troop type and allocates again from the full reserves.
    void cycleTroopType(ArmyPosition position);
    /// The answer the confirm button gives for the formation shown now.
    ExpeditionAnswer answer() const;

private:
    static int index(ArmyPosition p) { return static_cast<int>(p); }
    int reserveOf(TroopType type) const;
    void allocateTroops();
    void build();
    void refresh();
    void confirm();

    Officer m_officer;
    Faction m_faction;
    std::array<TroopType, armyPositionCount> m_types{TroopType::cavalry, TroopType::cavalry, TroopType::archer,
                                                    TroopType::archer,  TroopType::spearman, TroopType::spearman};
    std::array<int, armyPositionCount> m_troops{};
    struct Widgets;
    std::unique_ptr<Widgets> m_w;
};

}  // namespace th
