#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace th {

/// `x` with exactly one decimal, rounded from the exact value of the double with an exact tie upwards
/// (1.25 → "1.3", while 1.45, stored as 1.4499…, → "1.4"). printf's own rounding sends exact ties to
/// even, hence the digit-wise rounding. Not finite: "0.0".
inline std::string formatOneDecimal(double x) {
    if (!std::isfinite(x)) return "0.0";
    if (x < 0) {
        const std::string r = formatOneDecimal(-x);
        return r == "0.0" ? r : "-" + r;
    }
    // glibc writes the exact decimal expansion; forty places keep the digits that decide the rounding.
    std::vector<char> buf(std::snprintf(nullptr, 0, "%.40f", x) + 1);
    std::snprintf(buf.data(), buf.size(), "%.40f", x);
    const std::string s(buf.data());
    const auto dot = s.find('.');
    // Whole part and first decimal as a digit string, plus one when the rest is at least a half tenth.
    std::string digits = s.substr(0, dot) + s[dot + 1];
    if (s[dot + 2] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0) digits.insert(digits.begin(), '1');
        else ++digits[i];
    }
    return digits.substr(0, digits.size() - 1) + "." + digits.back();
}

/// A troop number as the officer and city dialogs show it: below 1000 the whole number; from 1000 on
/// thousands with one decimal and "K" (12345 → "12.3K", 1250 → "1.3K", 1450 → "1.4K").
inline std::string formatTroops(int n) {
    if (n < 1000) return std::to_string(n);
    return formatOneDecimal(n / 1000.0) + "K";
}

}  // namespace th
