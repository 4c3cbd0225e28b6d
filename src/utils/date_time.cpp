/*
 * Converts between wall-clock instants, zone-less local date-times and ISO 8601 text.
 * toLocalDateTime splits an instant into whole seconds and microseconds, asks the platform for the
 * broken-down local time, and rebuilds a local_time from the date's midnight plus the clock
 * fields. The formatter writes only the extended form. The parser accepts extended and basic
 * forms; with a zone designator it subtracts the offset and sends the instant back through
 * toLocalDateTime.
 */
#include "utils/date_time.hpp"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "utils/platform.hpp"

namespace th {

namespace {

using namespace std::chrono;

/// Reads exactly `count` digits at `pos`; advances pos.
std::optional<long> readDigits(std::string_view s, std::size_t& pos, std::size_t count) {
    // On any failure pos is left unmoved: too few characters remain, or one of them is not a
    // digit.
    if (pos + count > s.size()) return std::nullopt;
    long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    pos += count;
    return v;
}

// Length of the digit run at pos, zero at the end or at a non-digit; nothing is consumed.
std::size_t countDigits(std::string_view s, std::size_t pos) {
    std::size_t n = 0;
    while (pos + n < s.size() && std::isdigit(static_cast<unsigned char>(s[pos + n]))) ++n;
    return n;
}

}  // namespace

LocalDateTime localMidnight(year_month_day date) {
    return LocalDateTime(local_days(date).time_since_epoch());
}

year_month_day localDate(LocalDateTime t) { return year_month_day(floor<days>(t)); }

LocalDateTime toLocalDateTime(async::WallTime t) {
    // floor rather than truncation keeps micros in 0..999999 before 1970: -1.5 s gives -2 s plus
    // 500000 µs.
    const auto secs = floor<seconds>(t);
    const auto micros = duration_cast<microseconds>(t - secs);
    const std::time_t tt = system_clock::to_time_t(secs);
    const std::optional<std::tm> local = platform::localTime(tt);
    if (!local) {
        // No zone data for this instant: UTC is the least surprising stand-in.
        return LocalDateTime(duration_cast<microseconds>(t.time_since_epoch()));
    }
    const std::tm& tm = *local;
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    const year_month_day ymd{year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                             day(static_cast<unsigned>(tm.tm_mday))};
    return localMidnight(ymd) + hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec) + micros;
}

LocalDateTime localNow() { return toLocalDateTime(async::wallNow()); }

std::int64_t epochMillis(async::WallTime t) {
    return floor<milliseconds>(t.time_since_epoch()).count();
}

std::string formatIsoLocal(LocalDateTime t) {
    // Flooring to days gives the local midnight even before 1970, so the time of day is never
    // negative.
    const auto dayStart = floor<days>(t);
    const year_month_day ymd(dayStart);
    const hh_mm_ss<microseconds> tod(t - dayStart);
    const int y = static_cast<int>(ymd.year());
    const long micros = static_cast<long>(tod.subseconds().count());

    char buf[64];
    // Years 0..9999 get four digits, others a sign and six digits: year -44 gives -000044.
    int n = (y >= 0 && y <= 9999) ? std::snprintf(buf, sizeof buf, "%04d", y)
                                  : std::snprintf(buf, sizeof buf, "%c%06d", y < 0 ? '-' : '+', y < 0 ? -y : y);
    n += std::snprintf(buf + n, sizeof buf - n, "-%02u-%02uT%02d:%02d:%02d.%03ld",
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                       static_cast<int>(tod.seconds().count()), micros / 1000);
    // Milliseconds are always written; three more digits follow only when microseconds remain:
    // 120450 µs gives .120 and then 450.
    if (micros % 1000 != 0) std::snprintf(buf + n, sizeof buf - n, "%03ld", micros % 1000);
    return buf;
}

std::optional<LocalDateTime> parseIsoLocal(std::string_view s) {
    std::size_t pos = 0;

    // Year: four to six digits, optionally signed.
    int sign = 1;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        sign = s[pos] == '-' ? -1 : 1;
        ++pos;
    }
    const std::size_t run = countDigits(s, pos);
    // In the basic form the month and day digits follow the year directly.
    const std::size_t yearDigits = (pos + run < s.size() && s[pos + run] == '-') ? run : (run >= 8 ? run - 4 : run);
    if (yearDigits < 4 || yearDigits > 6) return std::nullopt;
    auto yr = readDigits(s, pos, yearDigits);
    if (!yr) return std::nullopt;

    // The character after the year picks the form; the extended form then also requires '-'
    // between month and day.
    const bool extended = pos < s.size() && s[pos] == '-';
    if (extended) ++pos;
    auto mo = readDigits(s, pos, 2);
    if (!mo) return std::nullopt;
    if (extended) {
        if (pos >= s.size() || s[pos] != '-') return std::nullopt;
        ++pos;
    }
    auto dd = readDigits(s, pos, 2);
    if (!dd) return std::nullopt;

    // The calendar's years end at ±32767; a larger one would wrap to another year.
    if (*yr > static_cast<long>(static_cast<int>(year::max()))) return std::nullopt;
    const year_month_day ymd{year(static_cast<int>(sign * *yr)), month(static_cast<unsigned>(*mo)),
                             day(static_cast<unsigned>(*dd))};
    // ok() rejects month 13 or 30 February, so a result always names a real day.
    if (!ymd.ok()) return std::nullopt;
    LocalDateTime result = localMidnight(ymd);
    if (pos == s.size()) return result;

    if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
    ++pos;
    auto hh = readDigits(s, pos, 2);
    // Hour 24 passes here and is later kept only as 24:00:00, which lands on the next day's
    // midnight.
    if (!hh || *hh > 24) return std::nullopt;
    long mm = 0, ss = 0, micros = 0;
    auto colon = [&] {
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            return true;
        }
        return false;
    };
    const bool timeExtended = colon();
    // Minutes are optional: they are read after a colon or, in the basic form, when two digits
    // follow.
    if (timeExtended || countDigits(s, pos) >= 2) {
        auto m = readDigits(s, pos, 2);
        if (!m || *m > 59) return std::nullopt;
        mm = *m;
        const bool secColon = colon();
        // A seconds colon is refused in the basic form; in the extended form its absence ends the
        // time at minutes.
        if (secColon != timeExtended && secColon) return std::nullopt;
        if (secColon || (!timeExtended && countDigits(s, pos) >= 2)) {
            auto sec = readDigits(s, pos, 2);
            if (!sec || *sec > 59) return std::nullopt;
            ss = *sec;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                const std::size_t run = countDigits(s, pos);
                if (run == 0) return std::nullopt;
                // The first fraction digit is worth 100000 µs and each next one a tenth of that;
                // after six digits scale is 0, so the rest are consumed but ignored: .1204509
                // gives 120450 µs.
                long scale = 100000;
                for (std::size_t i = 0; i < run; ++i, scale /= 10) {
                    if (scale > 0) micros += (s[pos + i] - '0') * scale;
                }
                pos += run;
            }
        }
    }
    if (*hh == 24 && (mm != 0 || ss != 0 || micros != 0)) return std::nullopt;
    result += hours(*hh) + minutes(mm) + seconds(ss) + microseconds(micros);
    if (pos == s.size()) return result;

    // A zone designator turns the text into an instant; the game keeps local time.
    long offsetMinutes = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        const long offSign = s[pos] == '-' ? -1 : 1;
        ++pos;
        auto oh = readDigits(s, pos, 2);
        if (!oh || *oh > 23) return std::nullopt;
        long om = 0;
        // Offset minutes are optional, with or without a colon: +0530 and +05:30 both give 330.
        if (pos < s.size()) {
            if (s[pos] == ':') ++pos;
            auto m = readDigits(s, pos, 2);
            if (!m || *m > 59) return std::nullopt;
            om = *m;
        }
        offsetMinutes = offSign * (*oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // Subtracting the offset gives UTC: 12:00+02:00 becomes 10:00 UTC, which is then shown in the
    // machine's zone.
    const sys_time<microseconds> instant{result.time_since_epoch() - minutes(offsetMinutes)};
    return toLocalDateTime(time_point_cast<system_clock::duration>(instant));
}

std::string formatYearMonthDay(std::chrono::year_month_day date) {
    return std::to_string(static_cast<int>(date.year())) + "年" + std::to_string(static_cast<unsigned>(date.month())) +
           "月" + std::to_string(static_cast<unsigned>(date.day())) + "日";
}

}  // namespace th
