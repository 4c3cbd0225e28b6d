#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "utils/json_read.hpp"

namespace th::test {

/// The keys of a JSON object in their written order.
inline std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

/// Writes `record`, reads the text back and checks that the record and its written form survive unchanged.
template <class T>
void expectRoundTrip(const T& record) {
    const Json written = record.toJson();
    const T back = T::fromJson(Json::parse(written.dump()));
    EXPECT_EQ(back, record) << written.dump();
    EXPECT_EQ(back.toJson().dump(), written.dump());
}

/// The key path named by the JsonFormatError that `read` throws, or "<no error>".
inline std::string errorKeyOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const JsonFormatError& e) {
        return e.key();
    }
    return "<no error>";
}

}  // namespace th::test
