#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace th {

/// Tag that asks a copyWith to set an optional field back to none: `{.army = th::clear}`.
struct ClearTag {
    explicit constexpr ClearTag(int) {}
};
inline constexpr ClearTag clear{0};

/// One optional field of a change struct that may also clear the field. Three states:
/// - not given (left out of the designated initialiser): the field keeps its value;
/// - a value: the field takes it;
/// - `th::clear`, or a std::optional<T> holding none: the field becomes none.
/// A bare `std::nullopt` does not compile here, so no clear happens by accident.
template <class T>
class OptionalChange {
public:
    OptionalChange() = default;
    OptionalChange(ClearTag) : m_given(true) {}
    OptionalChange(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}
    template <class U = T>
        requires(std::convertible_to<U &&, T> && !std::same_as<std::remove_cvref_t<U>, ClearTag> &&
                 !std::same_as<std::remove_cvref_t<U>, std::optional<T>> &&
                 !std::same_as<std::remove_cvref_t<U>, OptionalChange>)
    OptionalChange(U&& value) : m_given(true), m_value(std::in_place, std::forward<U>(value)) {}

    /// True when the change struct names this field.
    bool isGiven() const { return m_given; }
    /// The field's new value: `old` when not given.
    std::optional<T> applyTo(const std::optional<T>& old) const { return m_given ? m_value : old; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

/// Plain change field of the records whose copyWith cannot clear: none means "keep the old value".
template <class T>
T keepOr(const std::optional<T>& change, const T& old) {
    return change ? *change : old;
}

/// The same for a field that is itself optional: a none change still keeps the old value.
template <class T>
std::optional<T> keepOr(const std::optional<T>& change, const std::optional<T>& old) {
    return change ? change : old;
}

}  // namespace th
