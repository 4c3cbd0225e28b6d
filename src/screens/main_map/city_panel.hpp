#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"
#include "screens/main_map/side_panel.hpp"

namespace th {

class GameState;

enum class CitySortOption { productivity, riseRate, disasterRate, troops };

namespace main_map {

class CardList;

/// The chip of a city sort option: its icon, accent colour and label in the current locale.
SortChipLook citySortChip(CitySortOption option);
/// The colour of a rise rate: green from 80, light green from 50, orange from 0, deep orange from -50, else red.
QColor riseRateColor(int value);
/// The colour of a ratio to its maximum: green from 0.8, orange from 0.5, else red (also when not a number).
QColor ratioColor(double ratio);
/// The city-type badge: its text in the current locale and its colour.
QString cityTypeText(const City& city);
QColor cityTypeColor(int cityType);

/// The faction's cities that have a record, sorted by one field of their state (ties keep the state order).
std::vector<std::pair<City, CityState>> sortedCities(const GameState& state, int factionId, CitySortOption option,
                                                     bool ascending);

/// The player's cities: sort chips and one card per city; a tap on a card calls `onCityTap`.
class CityPanel : public SidePanelList {
public:
    using CityTap = std::function<void(const City&, const CityState&)>;
    CityPanel(std::shared_ptr<GameState> gameState, Faction faction, CityTap onCityTap, QWidget* parent = nullptr);

    void reload() override;
    CitySortOption sortOption() const { return m_sortOption; }
    bool ascending() const { return m_ascending; }
    /// What a tap on a sort chip does.
    void tapSort(CitySortOption option);
    /// A tap on the row of `cityIdx`: opens its menu with the live records.
    void tapCity(int cityIdx);

private:
    QWidget* buildCard(const City& city, const CityState& cityState);

    std::shared_ptr<GameState> m_gameState;
    Faction m_faction;
    CityTap m_onCityTap;
    CitySortOption m_sortOption = CitySortOption::productivity;
    bool m_ascending = false;
};

}  // namespace main_map
}  // namespace th
