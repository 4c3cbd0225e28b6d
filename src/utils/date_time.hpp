#pragma once

#include "async/event_loop.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace th {

/// A game date: a local calendar date (whole days are the truth).
using GameDate = std::chrono::sys_days;

/// A local wall-clock date and time without a zone, to the microsecond (what the JSON forms store).
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

/// The local calendar date at midnight.
LocalDateTime localMidnight(std::chrono::year_month_day date);

/// The calendar date of a local date-time.
std::chrono::year_month_day localDate(LocalDateTime t);

/// The machine's local time of a wall-clock instant.
LocalDateTime toLocalDateTime(async::WallTime t);

/// Local wall-clock now, from the event loop's clock (virtual in tests).
LocalDateTime localNow();

/// The date as the game writes it everywhere: 184年1月1日.
std::string formatYearMonthDay(std::chrono::year_month_day date);

/// Whole milliseconds since the Unix epoch of a wall-clock instant.
std::int64_t epochMillis(async::WallTime t);

/// ISO 8601 extended local form: 2025-03-01T14:05:09.120, microseconds added when not zero
/// (2025-03-01T14:05:09.120450); years 0..9999 in four digits (0184), others signed in six.
std::string formatIsoLocal(LocalDateTime t);

/// Parses an ISO 8601 date or date-time: extended or basic form, "T" or a space before the time,
/// optional minutes, seconds and fraction (digits past microseconds are dropped). A trailing "Z" or
/// UTC offset makes it an instant, returned in local time. None when the text is not such a date.
std::optional<LocalDateTime> parseIsoLocal(std::string_view text);

}  // namespace th
