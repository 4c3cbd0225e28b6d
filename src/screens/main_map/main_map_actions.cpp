// City and faction actions of the side panels, and retiring an army to its capital.
// Interim: the flows are being built; until then each says so in the log and changes nothing.
#include "screens/main_map/main_map_page.hpp"
#include "utils/app_logger.hpp"

namespace th {

void MainMapPage::showCityActionMenu(const City&, const CityState&) { logger().w("城池行动菜单尚未接入"); }
void MainMapPage::showCityCivilAppointmentDialog(const City&, const CityState&) { logger().w("内政任命尚未接入"); }
void MainMapPage::dismissCivilOfficerInCity(const City&) { logger().w("解除内政尚未接入"); }
void MainMapPage::centerOnCity(const City&) { logger().w("城池定位尚未接入"); }

async::Task<void> MainMapPage::onFactionTapped(Faction) {
    logger().w("势力菜单尚未接入");
    co_return;
}

async::Task<void> MainMapPage::onOfficerReturnToCapital(Officer, OfficerState) {
    logger().w("卸甲归田尚未接入");
    co_return;
}

}  // namespace th
