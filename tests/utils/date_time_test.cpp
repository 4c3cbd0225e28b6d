// ISO 8601 local date-times as the JSON forms write and read them, and local dates of wall-clock instants.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "async/manual_loop.hpp"
#include "utils/date_time.hpp"

using namespace th;
using namespace std::chrono;

namespace {

// Midnight of the date plus the offsets. For example, at(2025, 3, 1, 14, 5, 9, 120000) is
// 2025-03-01 14:05:09.120.
LocalDateTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, long micros = 0) {
    return localMidnight(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + microseconds(micros);
}

TEST(DateTimeTest, FormatsExtendedLocalFormWithMilliseconds) {
    struct Case {
        LocalDateTime t;
        const char* text;
    };
    // The fraction gets 3 digits when the microseconds are whole milliseconds and 6 otherwise:
    // 120000 gives ".120" and 120450 gives ".120450". Years outside 0 to 9999 take a sign and six
    // digits. Each case must also parse back to the same value.
    const Case cases[] = {
        {at(2025, 3, 1, 14, 5, 9, 120000), "2025-03-01T14:05:09.120"},
        {at(2025, 3, 1, 14, 5, 9, 120450), "2025-03-01T14:05:09.120450"},
        {at(184, 1, 1), "0184-01-01T00:00:00.000"},
        {at(1, 12, 31, 23, 59, 59, 999999), "0001-12-31T23:59:59.999999"},
        {at(12345, 6, 7), "+012345-06-07T00:00:00.000"},
        {at(-44, 3, 15, 12), "-000044-03-15T12:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIsoLocal(c.t), c.text);
        EXPECT_EQ(parseIsoLocal(c.text), c.t) << c.text;
    }
}

TEST(DateTimeTest, ParsesOtherIsoForms) {
    struct Case {
        const char* text;
        LocalDateTime t;
    };
    // "T24:00" means midnight of the next day, and a comma works as the decimal mark. Digits past
    // the sixth are dropped, so 1234567 gives 123456 µs. The basic form without separators is read
    // too.
    const Case cases[] = {
        {"2025-03-01", at(2025, 3, 1)},
        {"20250301", at(2025, 3, 1)},
        {"2025-03-01 14:05", at(2025, 3, 1, 14, 5)},
        {"2025-03-01T14", at(2025, 3, 1, 14)},
        {"20250301T140509", at(2025, 3, 1, 14, 5, 9)},
        {"2025-03-01T14:05:09,5", at(2025, 3, 1, 14, 5, 9, 500000)},
        {"2025-03-01T14:05:09.1234567", at(2025, 3, 1, 14, 5, 9, 123456)},
        {"2025-03-01T24:00", at(2025, 3, 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(parseIsoLocal(c.text), c.t) << c.text;
}

TEST(DateTimeTest, RejectsNonDates) {
    // "184-01-01" fails because a year without a sign needs four digits. "T24:00:01" fails because
    // only 24:00 exactly is accepted.
    for (const char* text : {"", "2025", "2025-13-01", "2025-02-30", "2025-03-01T25:00", "2025-03-01T14:60",
                             "2025-03-01T14:05:09.", "2025-03-01X", "184-01-01", "2025-03-01T14:05:09 junk",
                             "2025-03-01T24:00:01",
                             // Beyond the calendar's ±32767 years: the year would wrap to another one.
                             "+032768-01-01", "-032768-01-01", "+040000-06-01", "+999999-12-31T00:00:00.000"}) {
        EXPECT_FALSE(parseIsoLocal(text).has_value()) << text;
    }
    for (const char* text : {"+032767-12-31", "-032767-01-01"}) EXPECT_TRUE(parseIsoLocal(text).has_value()) << text;
}

TEST(DateTimeTest, ZoneDesignatorGivesTheSameInstantInLocalTime) {
    // An instant written with a zone reads back as the local time of that instant.
    const auto instant = sys_days(year(2025) / 3 / 1) + hours(14) + minutes(5);
    // The expected value comes from toLocalDateTime, so the test holds in any local zone.
    // 16:05+02:00 and 09:05-05:00 both name 14:05Z.
    const LocalDateTime local = toLocalDateTime(instant);
    EXPECT_EQ(parseIsoLocal("2025-03-01T14:05:00Z"), local);
    EXPECT_EQ(parseIsoLocal("2025-03-01T16:05:00+02:00"), local);
    EXPECT_EQ(parseIsoLocal("2025-03-01T09:05:00-0500"), local);
}

TEST(DateTimeTest, LocalNowFollowsTheLoopClock) {
    // As the asserts show, localNow and loop.wallNow() agree here, and advance(1500) moves both by
    // exactly 1.5 s.
    async::ManualLoop loop;
    const LocalDateTime before = localNow();
    EXPECT_EQ(before, toLocalDateTime(loop.wallNow()));
    loop.advance(1500);
    EXPECT_EQ(localNow() - before, milliseconds(1500));
    EXPECT_EQ(epochMillis(loop.wallNow()), duration_cast<milliseconds>(loop.wallNow().time_since_epoch()).count());
}

TEST(DateTimeTest, CalendarDatesBefore1970) {
    // Year 184 is a leap year, but its 29 February lies before 1 March. So 365 days from 184-03-01
    // reach 185-03-01.
    const LocalDateTime t = localMidnight(year(184) / 3 / 1);
    EXPECT_EQ(localDate(t), year(184) / 3 / 1);
    EXPECT_EQ(localDate(t + days(365)), year(185) / 3 / 1);
}

}  // namespace
