#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <string>

namespace th {

/// The static description of one historical officer; fixed for the whole game and never saved.
struct Officer {
    int id = 0;
    std::string name;  ///< simplified Chinese
    std::optional<std::string> nameTrad;
    std::optional<std::string> nameJa;
    int force = 0;         ///< 0..100, clamped by the builders
    int command = 0;       ///< 0..100
    int intelligence = 0;  ///< 0..100
    int politics = 0;      ///< 0..100
    std::string avatarPath;
    std::optional<std::string> note;  ///< biography note, simplified Chinese
    std::optional<std::string> noteTrad;
    std::optional<std::string> noteJa;
    std::optional<std::string> noteEn;

    /// The name for the current locale.
    std::string displayName() const;
    /// The biography note for the current locale; none when the simplified note is none or empty.
    std::optional<std::string> displayNote() const;

    /// Keys in field order; the optional texts only when present. Nothing reads this form back.
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const Officer&) const = default;
};

}  // namespace th
