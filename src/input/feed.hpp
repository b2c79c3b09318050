// The byte contract: what every feed promises, and what only some can do.
// input/ holds the table files read as byte streams; this file lists the
// sources of bytes too.
#pragma once

#include "formats/ask_if_able.hpp"
#include "input/decompressed_feed.hpp"
#include "input/feed_read.hpp"
#include "input/file_feed.hpp"
#include "input/memory_feed.hpp"
#include "input/stretch_feed.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace qorvalen {

// A feed gives the bytes of one source in pieces:
// - read(bytes, size) reads up to size bytes, waiting only until there are
//   some, and returns the count (0 at the end, or at the cut of one that
//   can be cut) or the failure that ended reading;
// - wait_until_ready(milliseconds) waits up to that long (0: not at all)
//   until read would not wait for bytes to come, and tells whether it would
//   not.
template <typename type>
concept byte_feed = requires(type& feed, const type& held, char* bytes, std::size_t size, int milliseconds) {
    { feed.read(bytes, size) } -> std::same_as<feed_read>;
    { held.wait_until_ready(milliseconds) } -> std::same_as<bool>;
};

// What only some feeds can do, each named for those that need it:

// It remembers the failure its read gave, for whoever asks after reading.
template <typename type>
concept can_fail = requires(const type& held) {
    { held.failure() } -> std::convertible_to<std::optional<platform::failure>>;
};
// It gives characters translated already, not bytes.
template <typename type>
concept gives_characters = type::translated;
// It can be cut for threads: reading stops at its cut, after a line feed,
// and at_cut() tells that it stopped there rather than at the end; offset()
// is where its next byte stands in the whole input. Each has its own way to
// go on past the cut.
template <typename type>
concept cut_for_threads = requires(const type& held) {
    { held.at_cut() } -> std::same_as<bool>;
    { held.offset() } -> std::same_as<std::int64_t>;
};
// It can be shown in memory (file_feed's show_ahead, stop_showing and
// lost_shown_bytes tell how).
template <typename type>
concept shown_in_memory = requires(type& feed, const type& held, std::size_t count) {
    { feed.show_ahead(count, count) } -> std::same_as<shown_bytes>;
    feed.stop_showing(count);
    { held.lost_shown_bytes() } -> std::same_as<bool>;
};
// It keeps the first bytes of its file, read before anything else, to give
// them again: the bytes a compressed file is told by.
template <typename type>
concept keeps_first_bytes = requires(type& feed, std::size_t count) {
    { feed.first_bytes(count) } -> std::same_as<std::string_view>;
};
// It is checked at its end: it decodes a format in a thread of its own, so
// that ready_without_waiting_for_input() waits while that thread decodes
// what has come, and the format's end is checked only when it is read to
// the end, where it tells what it passed over (bytes_passed_over()).
template <typename type>
concept checked_at_its_end = requires(const type& held) {
    { held.ready_without_waiting_for_input() } -> std::same_as<bool>;
    { held.bytes_passed_over() } -> std::same_as<std::optional<passed_over_bytes>>;
};

// Every feed there is; a new one is a type beside these and its name here.
using feed = std::variant<file_feed, stretch_feed, memory_feed, decompressed_feed>;

template <typename... types>
constexpr bool all_byte_feeds(const std::variant<types...>*) noexcept
{
    return (byte_feed<types> && ...);
}
static_assert(all_byte_feeds(static_cast<const feed*>(nullptr)), "every feed keeps the contract above");

// The failure a read of the feed gave, or none.
inline std::optional<platform::failure> read_failure_of(const feed& source)
{
    return ask_if_able<std::optional<platform::failure>>(
        source, [](const can_fail auto& bytes) { return std::optional<platform::failure>(bytes.failure()); },
        std::nullopt);
}
// Tells whether the feed's reader stopped at its cut rather than the end.
inline bool at_cut_of(const feed& source)
{
    return ask_if_able(source, [](const cut_for_threads auto& bytes) { return bytes.at_cut(); }, false);
}
// Tells whether read would give bytes without waiting for more to come
// into the process: a feed checked at its end waits meanwhile for its
// thread to decode those that have come.
inline bool ready_without_waiting_for_input(const feed& source)
{
    return std::visit(
        [](const auto& bytes) {
            if constexpr (checked_at_its_end<std::remove_cvref_t<decltype(bytes)>>)
                return bytes.ready_without_waiting_for_input();
            else
                return bytes.wait_until_ready(0);
        },
        source);
}

} // namespace qorvalen
