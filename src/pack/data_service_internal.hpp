#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace th {

/// The error-log prefixes of the data loaders; the error follows each.
namespace pack_log {
inline constexpr std::string_view loadCitiesFailed = "加载城池数据失败: ";
inline constexpr std::string_view loadRoadsFailed = "加载道路数据失败: ";
inline constexpr std::string_view loadMasterOfficersFailed = "加载武将基础数据失败: ";
inline constexpr std::string_view loadScenarioInitDataFailed = "加载 ScenarioInitData 失败: ";
inline constexpr std::string_view loadFactionsFailed = "加载势力数据失败: ";
inline constexpr std::string_view loadCityStatesFailed = "加载城池状态失败: ";
inline constexpr std::string_view loadOfficerStatesFailed = "加载武将状态数据失败: ";
inline constexpr std::string_view loadOfficersFailed = "加载武将静态数据失败: ";
inline constexpr std::string_view checkReferencesFailed = "资源包数据引用检查失败: ";
}  // namespace pack_log

namespace pack_detail {
/// Writes a loader's failure to the error log: its prefix followed by the error.
void logLoadFailure(std::string_view prefix, std::exception_ptr error);
/// Map colour of a faction by its leader's name; grey 0xFF616161 for a name outside the table.
std::uint32_t factionColorForName(std::string_view name);
}  // namespace pack_detail

}  // namespace th
