// input/: the table files read as byte streams.
// What every source of bytes promises, and the list of them.
#pragma once

#include "input/decompressed_feed.hpp"
#include "input/file_feed.hpp"
#include "input/memory_feed.hpp"
#include "input/stretch_feed.hpp"

#include <concepts>
#include <cstddef>
#include <string>
#include <variant>

namespace qorvalen {

// A feed gives the bytes of one source in pieces:
// - read(bytes, size) reads up to size bytes, waiting only until there are
//   some, and returns the count: 0 at the end, at the cut, or when reading
//   failed;
// - wait_until_ready(milliseconds) waits up to that long (0: not at all)
//   until read would not wait for bytes to come, and tells whether it would
//   not; ready_without_waiting_for_input() tells it without waiting for bytes
//   to come into the process (a decompressed feed waits while its thread
//   decompresses those that have come);
// - at_cut() tells whether reading stopped at a cut rather than the end; a
//   feed that can be cut has its own way to go on past it;
// - error() is the system's error number when a read failed, else 0, and
//   error_text() the system's or the decompressing library's words;
// - bytes_passed_over(), once read came to the end, a warning that names the
//   bytes after the last compressed stream that were not read, or empty;
// - descriptor() the descriptor read, or -1;
// - translated tells whether it gives characters translated already.
template <typename type>
concept byte_feed = requires(type& feed, const type& held, char* bytes, std::size_t size, int milliseconds) {
    { feed.read(bytes, size) } -> std::same_as<std::size_t>;
    { held.wait_until_ready(milliseconds) } -> std::same_as<bool>;
    { held.ready_without_waiting_for_input() } -> std::same_as<bool>;
    { held.at_cut() } -> std::same_as<bool>;
    { held.error() } -> std::same_as<int>;
    { held.error_text() } -> std::same_as<std::string>;
    { held.bytes_passed_over() } -> std::same_as<std::string>;
    { held.descriptor() } -> std::same_as<int>;
    { type::translated } -> std::convertible_to<bool>;
};

// Every feed there is; a new one is a type beside these and its name here.
using feed = std::variant<file_feed, stretch_feed, memory_feed, decompressed_feed>;

template <typename... types>
constexpr bool all_byte_feeds(const std::variant<types...>*) noexcept
{
    return (byte_feed<types> && ...);
}
static_assert(all_byte_feeds(static_cast<const feed*>(nullptr)), "every feed keeps the contract above");

// What any feed tells of itself, as the contract says.
inline int descriptor_of(const feed& source) noexcept
{
    return std::visit([](const auto& bytes) { return bytes.descriptor(); }, source);
}
inline int read_error_of(const feed& source) noexcept
{
    return std::visit([](const auto& bytes) { return bytes.error(); }, source);
}
inline std::string read_error_text_of(const feed& source)
{
    return std::visit([](const auto& bytes) { return bytes.error_text(); }, source);
}
inline std::string bytes_passed_over_of(const feed& source)
{
    return std::visit([](const auto& bytes) { return bytes.bytes_passed_over(); }, source);
}

} // namespace qorvalen
