#pragma once

#include <algorithm>
#include <vector>

namespace th {

/// Whether `list` holds `value` (lists of ids are short: a scan beats building a set).
template <class T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace th
