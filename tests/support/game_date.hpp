#pragma once

#include <chrono>

#include "services/game_time_service.hpp"

namespace th::test {

/// A game day from its year, month and day.
inline GameDate gameDay(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}};
}

}  // namespace th::test
