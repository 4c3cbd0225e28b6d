// The side panel's officer list: the player's officers with status, abilities and armies; a tap opens
// the officer menu.
#include "screens/main_map/officer_panel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "events/service_registry.hpp"
#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "models/enums.hpp"
#include "models/game_state.hpp"
#include "services/tutorial_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th::main_map {

namespace {

using dialog_kit::qs;

// Chip index i in the sort bar maps back to kOptions[i], and reload passes
// static_cast<int>(m_sortOption) as the selected index, so this order must stay equal to the
// enum's declaration order or the highlighted chip and the applied sort would disagree.
constexpr OfficerSortOption kOptions[] = {OfficerSortOption::force, OfficerSortOption::command,
                                          OfficerSortOption::intelligence, OfficerSortOption::politics,
                                          OfficerSortOption::troops};

// Returns the value the list is ordered by. An officer with no army counts as 0 troops under the
// troops option, so every officer without an army ties at 0 and keeps its place from the state.
int sortKey(const Officer& o, const OfficerState& s, OfficerSortOption option) {
    switch (option) {
        case OfficerSortOption::force: return o.force;
        case OfficerSortOption::command: return o.command;
        case OfficerSortOption::intelligence: return o.intelligence;
        case OfficerSortOption::politics: return o.politics;
        case OfficerSortOption::troops: return s.army ? s.army->totalTroops() : 0;
    }
    // Reached only for a value outside the enum's named options; it sorts as 0.
    return 0;
}

}  // namespace

// The label built here is used twice: on the sort chip, and in buildCard as the prefix of each
// ability segment, so both always show the same wording for the current locale.
SortChipLook officerSortChip(OfficerSortOption option) {
    switch (option) {
        case OfficerSortOption::force:
            return {"sports_kabaddi", QColor::fromRgba(0xFFE57373), qs(byLocale("武", "武", "武", "STR"))};
        case OfficerSortOption::command:
            return {"flag", QColor::fromRgba(0xFFFFB74D), qs(byLocale("统", "統", "統", "CMD"))};
        case OfficerSortOption::intelligence:
            return {"school", QColor::fromRgba(0xFF64B5F6), qs(byLocale("智", "智", "知", "INT"))};
        case OfficerSortOption::politics:
            return {"account_balance", QColor::fromRgba(0xFF81C784), qs(byLocale("政", "政", "政", "POL"))};
        case OfficerSortOption::troops:
            return {"group", QColor::fromRgba(0xFFBA68C8), qs(byLocale("兵", "兵", "兵", "TRP"))};
    }
    // A value outside the named options gets a default look with no icon or label.
    return {};
}

// Aggregate order is icon, ink, fill: buildCard draws the icon and text in ink and uses fill as
// the chip's rounded background.
StatusChipStyle statusChipStyle(OfficerTaskStatus status) {
    switch (status) {
        case OfficerTaskStatus::standby:
            return {"person", QColor::fromRgba(0xFFBCA58A), QColor::fromRgba(0xFF4A3D35)};
        case OfficerTaskStatus::onExpedition:
            return {"shield", QColor::fromRgba(0xFFE6A84F), QColor::fromRgba(0xFF5C3D1E)};
        case OfficerTaskStatus::civilAffairs:
            return {"business", QColor::fromRgba(0xFF6EA8D4), QColor::fromRgba(0xFF1E3A5C)};
        case OfficerTaskStatus::diplomacy:
            return {"people", QColor::fromRgba(0xFF6EC48A), QColor::fromRgba(0xFF1E4A2E)};
    }
    return {};
}

QString officerTaskDetail(const GameState& state, const Officer& officer, const OfficerState& s) {
    // A city index missing from state.cities gives an empty name, so the chip shows no detail
    // instead of failing on a stale index.
    auto cityName = [&state](int idx) -> QString {
        auto it = state.cities.find(idx);
        if (it == state.cities.end()) return {};
        return qs(localizedName(it->second.nameSimp, it->second.nameTrad, it->second.nameJa));
    };
    switch (s.taskStatus) {
        case OfficerTaskStatus::onExpedition:
            // Only a garrisoned army names its city; a marching one has none.
            if (s.cityIdx && s.army && !s.targetCityIdx) return cityName(*s.cityIdx);
            return {};
        // A civil post names its city only when the state records one.
        case OfficerTaskStatus::civilAffairs: return s.cityIdx ? cityName(*s.cityIdx) : QString();
        case OfficerTaskStatus::diplomacy: {
            // A diplomat's detail is the target faction of his posting; with no posting, or a
            // target faction no longer in the state, the chip shows the bare status.
            auto posting = state.getDiplomatAssignmentByOfficer(officer.id);
            if (!posting) return {};
            auto faction = state.factions.find(posting->toFactionId);
            return faction == state.factions.end() ? QString() : qs(faction->second.displayName());
        }
        case OfficerTaskStatus::standby: return {};
    }
    // A value outside the named statuses has no detail.
    return {};
}

std::vector<std::pair<Officer, OfficerState>> sortedOfficers(const GameState& state, int factionId,
                                                             OfficerSortOption option, bool ascending) {
    // The records are copied into the pairs, so the result stays usable after the maps in the
    // state change.
    std::vector<std::pair<Officer, OfficerState>> out;
    for (int id : state.getOfficerIdsForFaction(factionId)) {
        auto officer = state.officers.find(id);
        auto officerState = state.officerStates.find(id);
        // An id with only one of its two records is left out of the list.
        if (officer == state.officers.end() || officerState == state.officerStates.end()) continue;
        out.emplace_back(officer->second, officerState->second);
    }
    // stable_sort keeps officers with equal keys in the order getOfficerIdsForFaction returned;
    // only the comparison flips. Example: command 90 and 80, descending, gives 90 first; ascending
    // gives 80 first.
    std::stable_sort(out.begin(), out.end(), [option, ascending](const auto& a, const auto& b) {
        const int ka = sortKey(a.first, a.second, option);
        const int kb = sortKey(b.first, b.second, option);
        return ascending ? ka < kb : kb < ka;
    });
    return out;
}

OfficerPanel::OfficerPanel(std::shared_ptr<GameState> gameState, Faction faction,
                           std::shared_ptr<GameTimeService> timeService, OfficerMenuCallbacks callbacks,
                           QWidget* parent)
    : SidePanelList(parent), m_gameState(std::move(gameState)), m_faction(std::move(faction)),
      m_timeService(std::move(timeService)), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("officerPanel"));
    // The panel is filled at construction, so the sort bar and cards exist before it is first
    // shown.
    reload();
}

void OfficerPanel::tapSort(OfficerSortOption option) {
    // Passes the current option and direction together with the tapped option to tapSortOption,
    // then rebuilds so that the chip highlight, the arrow and the card order all follow the new
    // choice.
    tapSortOption(m_sortOption, m_ascending, option);
    reload();
}

void OfficerPanel::reload() {
    // The bar is built anew on each reload instead of updating chips, because a SortChip's
    // selected state and arrow are fixed when it is made.
    std::vector<SortChipLook> chips;
    for (auto option : kOptions) chips.push_back(officerSortChip(option));
    auto* bar = buildSortBar(this, chips, static_cast<int>(m_sortOption), m_ascending,
                             [this](int i) { tapSort(kOptions[i]); });
    replaceSortBar(bar);
    std::vector<QWidget*> cards;
    for (const auto& [officer, s] : sortedOfficers(*m_gameState, m_faction.id, m_sortOption, m_ascending))
        cards.push_back(buildCard(officer, s));
    // setCards restores the scroll position it read before the swap.
    m_cards->setCards(cards);
}

void OfficerPanel::showOfficerMenu(QWidget* context, const Officer& officer, const OfficerState& officerState) {
    // The tutorial step is completed before the dialog check, so it still advances when no dialog
    // host exists.
    if (auto tutorial = serviceRegistry().find<TutorialService>();
        tutorial && tutorial->currentStep() == TutorialStep::tapOfficerForCivil)
        tutorial->completeStep(TutorialStep::tapOfficerForCivil);
    auto* dialogs = GameDialogs::instance();
    // Without a GameDialogs instance the tap opens nothing.
    if (!dialogs) return;
    // The faction as the game holds it now: its reserves change with every order.
    const auto live = m_gameState->factions.find(m_faction.id);
    // Falls back to the faction copied at construction when the live one is no longer in the
    // state.
    const Faction& faction = live != m_gameState->factions.end() ? live->second : m_faction;
    // The QPointer context is used only while it is still alive; otherwise the tapped row is the
    // context.
    dialogs->showOfficerMenu(m_dialogContext ? m_dialogContext.data() : context, m_callbacks, faction, m_gameState,
                             officer, officerState, m_timeService);
}

void OfficerPanel::tapOfficer(QWidget* context, int officerId) {
    // The row may have been drawn days ago: the officer is read as the game holds him now.
    const auto officer = m_gameState->officers.find(officerId);
    const auto state = m_gameState->officerStates.find(officerId);
    if (officer == m_gameState->officers.end() || state == m_gameState->officerStates.end() ||
        state->second.factionId != m_faction.id) {
        reload();  // he has left the faction: the list drops his row
        return;
    }
    // Copies are taken so the menu gets values, not references into maps that its orders may
    // change.
    const Officer o = officer->second;
    const OfficerState s = state->second;
    showOfficerMenu(context, o, s);
}

QWidget* OfficerPanel::buildCard(const Officer& officer, const OfficerState& s) {
    // Created without a parent; setCards reparents it when it adds it to the new body's layout.
    auto* card = new PanelCard(nullptr, QStringLiteral("officerCard"), C::cardBorder);
    card->setProperty("officerId", officer.id);
    // A reload deletes the rows, and the panel can be deleted too, so the tap checks both
    // QPointers before calling back.
    QPointer<OfficerPanel> self(this);
    QPointer<PanelCard> row(card);
    card->onTap = [self, row, id = officer.id] {
        if (self && row) self->tapOfficer(row, id);
    };
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    // The same localized name gives the label text and the emblem's fallback character, shown when
    // no avatar loads.
    const std::string name = localizedName(officer.name, officer.nameTrad, officer.nameJa);
    layout->addWidget(new RoundEmblem(card, {officer.avatarPath}, firstCharacter(name)), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    layout->addLayout(column, 1);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    auto* nameLabel = new dialog_kit::FitLabel(card, QStringLiteral("officerName"));
    nameLabel->setText(qs(name));
    nameLabel->setStyleSheet(QStringLiteral("QLabel { color: #F0D9B5; font-size: 15px; font-weight: bold; }"));
    title->addWidget(nameLabel, 0);
    // A captured officer shows the captured chip in place of his task status.
    if (s.employmentStatus == OfficerEmploymentStatus::captured) {
        auto* chip = iconText(card, QStringLiteral("capturedChip"), "lock",
                              qs(byLocale("被俘", "被俘", "捕虜", "Captured")), Qt::white, 10, 10);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("QWidget#capturedChip { background: #4A4040; border-radius: 10px; }"));
        chip->layout()->setContentsMargins(7, 2, 8, 2);
        title->addWidget(chip);
    } else {
        const auto style = statusChipStyle(s.taskStatus);
        QString text = qs(label(s.taskStatus));
        // With a detail the chip reads status, "·", detail; with none it shows only the status.
        if (const QString detail = officerTaskDetail(*m_gameState, officer, s); !detail.isEmpty())
            text += QStringLiteral("·") + detail;
        auto* chip = iconText(card, QStringLiteral("statusChip"), style.icon, text, style.ink, 10, 10);
        // The fill is kept as a property beside the style sheet that paints it.
        chip->setProperty("fill", style.fill);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("QWidget#statusChip { background: %1; border-radius: 10px; }")
                                .arg(style.fill.name(QColor::HexArgb)));
        chip->layout()->setContentsMargins(7, 2, 8, 2);
        title->addWidget(chip);
    }
    title->addStretch(1);
    column->addLayout(title);

    column->addSpacing(6);
    auto* attrs = new SegmentLabel(card, QStringLiteral("officerAttributes"), 12);
    std::vector<SegmentLabel::Segment> segments;
    // Only the four abilities are listed; troops appear in the expedition row instead.
    const std::pair<OfficerSortOption, int> values[] = {{OfficerSortOption::force, officer.force},
                                                        {OfficerSortOption::command, officer.command},
                                                        {OfficerSortOption::intelligence, officer.intelligence},
                                                        {OfficerSortOption::politics, officer.politics}};
    for (const auto& [option, value] : values) {
        // A separator goes before every segment except the first.
        if (!segments.empty()) segments.push_back({QStringLiteral(" | "), kMutedText, 400});
        const auto chip = officerSortChip(option);
        // The segment for the current sort option is drawn bold in its chip colour and the rest
        // muted. Example: sorting by command in English, a command of 85 gives the segment "CMD85"
        // at weight 700.
        const bool sorted = option == m_sortOption;
        segments.push_back({chip.label + QString::number(value), sorted ? chip.color : kMutedText, sorted ? 700 : 400});
    }
    attrs->setSegments(std::move(segments));
    column->addWidget(attrs);

    // The troops and morale row appears only for an officer on expedition who has an army.
    if (s.taskStatus == OfficerTaskStatus::onExpedition && s.army) {
        column->addSpacing(4);
        auto* expedition = new QHBoxLayout;
        expedition->setSpacing(12);
        expedition->addWidget(iconText(card, QStringLiteral("armyTroops"), "group",
                                       qs(byLocale("兵力:", "兵力:", "兵力:", "Troops:")) + QStringLiteral(" ") +
                                           QString::number(s.army->totalTroops()),
                                       QColor::fromRgba(0xFFF57C00), 11, 12));
        expedition->addWidget(iconText(card, QStringLiteral("armyMorale"), "favorite",
                                       qs(byLocale("士气:", "士氣:", "士気:", "Morale:")) + QStringLiteral(" ") +
                                           QString::number(s.army->morale),
                                       QColor::fromRgba(0xFFC2185B), 11, 12));
        expedition->addStretch(1);
        column->addLayout(expedition);
    }
    return card;
}

}  // namespace th::main_map
