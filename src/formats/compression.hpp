// A compressed format, named by its place in the list of them.
#pragma once

#include <cstddef>

namespace qorvalen {

// A compressed format, by its place in the list of them (format_list.hpp).
class compression {
public:
    constexpr explicit compression(std::size_t place) noexcept : place_(place) {}
    constexpr std::size_t place() const noexcept { return place_; }

private:
    std::size_t place_;
};

} // namespace qorvalen
