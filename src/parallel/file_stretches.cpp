#include "parallel/file_stretches.hpp"

#include "input/stretch_feed.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qorvalen {

namespace {

// Reads the file from offset on, in pieces that grow from a small one to
// block_size bytes, since what is looked for is most often near, until
// found says it has found it in a piece (returning its place in it, or -1
// to go on). Returns the offset of that place, -1 when the file ended
// first, or the failure of reading it.
template <typename finder>
platform::result<std::int64_t> scan_file(int descriptor, std::int64_t offset, std::size_t block_size, finder found)
{
    constexpr std::size_t first_piece = 4096;
    std::vector<char> piece(std::min(first_piece, std::max<std::size_t>(block_size, 1)));
    stretch_feed source(descriptor, offset, stretch_feed::no_cut);
    for (;;) {
        const std::int64_t start = source.offset();
        const feed_read got = source.read(piece.data(), piece.size());
        if (!got)
            return got.failed();
        if (*got == 0)
            return std::int64_t{-1};
        if (const std::int64_t at = found(piece.data(), *got, start); at >= 0)
            return start + at;
        if (piece.size() < block_size)
            piece.resize(std::min(2 * piece.size(), block_size));
    }
}

} // namespace

std::int64_t offset_of_line(int descriptor, std::int64_t line, std::size_t block_size)
{
    if (line <= 1)
        return 0;
    std::int64_t line_feeds = line - 1;
    const platform::result<std::int64_t> start =
        scan_file(descriptor, 0, block_size, [&](const char* bytes, std::size_t count, std::int64_t) {
            const char* const end = bytes + count;
            for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));) {
                ++p;
                if (--line_feeds == 0)
                    return static_cast<std::int64_t>(p - bytes);
            }
            return std::int64_t{-1};
        });
    return start ? *start : -1;
}

platform::result<line_start> first_line_start(int descriptor, std::int64_t from, std::int64_t limit,
                                              std::size_t block_size)
{
    if (from == 0)
        return line_start{0, false};
    // A line feed at from - 1 up to limit - 2 makes a line begin after it.
    const std::int64_t last = limit - 2;
    bool past_limit = false;
    const platform::result<std::int64_t> line_feed =
        scan_file(descriptor, from - 1, block_size, [&](const char* bytes, std::size_t count, std::int64_t start) {
            const auto room = static_cast<std::size_t>(std::clamp<std::int64_t>(last - start + 1, 0, static_cast<std::int64_t>(count)));
            if (const void* p = std::memchr(bytes, '\n', room))
                return static_cast<std::int64_t>(static_cast<const char*>(p) - bytes);
            past_limit = room < count || start + static_cast<std::int64_t>(count) > last;
            return past_limit ? std::int64_t{0} : std::int64_t{-1};
        });
    if (!line_feed)
        return line_feed.failed();
    if (*line_feed < 0)
        return line_start{-1, true};
    return line_start{past_limit ? -1 : *line_feed + 1, false};
}

} // namespace qorvalen
