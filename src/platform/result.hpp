// A call's value, or the failure that kept it from giving one.
#pragma once

#include <utility>
#include <variant>

namespace qorvalen::platform {

struct failure;

// Holds the value a call gave, or, where it failed, the failure it built
// at the call: callers test it, then take either side.
template <typename value, typename fault = failure>
class result {
public:
    result(value given) : held_(std::in_place_index<0>, std::move(given)) {}
    result(fault failed) : held_(std::in_place_index<1>, std::move(failed)) {}

    explicit operator bool() const noexcept { return held_.index() == 0; }

    // Need *this to hold a value.
    value& operator*() noexcept { return *std::get_if<0>(&held_); }
    const value& operator*() const noexcept { return *std::get_if<0>(&held_); }
    value* operator->() noexcept { return std::get_if<0>(&held_); }
    const value* operator->() const noexcept { return std::get_if<0>(&held_); }

    // Needs *this to hold a failure.
    const fault& failed() const noexcept { return *std::get_if<1>(&held_); }

private:
    std::variant<value, fault> held_;
};

} // namespace qorvalen::platform
