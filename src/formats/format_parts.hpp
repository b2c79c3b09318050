// What every compressed format's type is made of: its facts, its library's.
#pragma once

#include <concepts>
#include <cstddef>
#include <limits>
#include <string_view>
#include <variant>

namespace qorvalen {

// A run of bytes that marks a file or a stream: at each place a byte from
// lowest to highest.
struct byte_mark {
    std::string_view lowest;
    std::string_view highest;

    // Tells whether the bytes are the first of the mark, or all of it.
    constexpr bool begins_with(std::string_view bytes) const noexcept
    {
        if (bytes.size() > lowest.size())
            return false;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte < static_cast<unsigned char>(lowest[at]) || byte > static_cast<unsigned char>(highest[at]))
                return false;
        }
        return true;
    }
    // Tells whether the bytes start with the whole mark.
    constexpr bool starts(std::string_view bytes) const noexcept
    {
        return bytes.size() >= lowest.size() && begins_with(bytes.substr(0, lowest.size()));
    }
};

// What zero bytes right after a stream are to the format's tool.
enum class zero_bytes {
    no_padding,       // bytes like any other
    padding_to_end,   // passed over to the end of the input (gzip)
    padding_in_fours  // passed over in fours, before a stream or the end (xz)
};

// What may follow a stream, as the format's tool takes it (stream_tail).
struct stream_tail_rules {
    const char* word;     // what one stream is called: "member"
    byte_mark marks[2];   // the starts of a next stream; an empty one marks nothing
    zero_bytes zeros;
    bool warns; // the tool gives the data before bytes that begin no stream
};

// The commands that write a compressed file's content, for the hints: of a
// file named after them ("zcat"), and of standard input ("zcat" too; none,
// nullptr, where the format cannot be read from a pipe).
struct decompressing_commands {
    const char* by_name;
    const char* from_pipe;
};

// The levels a format's command line takes, and the one it uses by default.
struct compression_levels {
    int least;
    int most;
    int by_default;
};

// What a format's output is to the user: the end of its files' names
// ("gz"), its levels, the commands that compress a plain file into it in
// place (POSIX, and on Windows 7-Zip's, which takes the new file's name
// first; none where 7-Zip does not write the format), and how its threads
// share the work: a stream of its own for each piece of the plain output
// (gzip, bzip2), or one stream whose library shares it out (xz, zstd: 0).
struct writer_facts {
    std::string_view suffix;
    compression_levels levels;
    const char* compress;
    const char* compress_on_windows;
    std::size_t piece_bytes;
};

// What a format is, the same for every file of it, read or written: to the
// user, to the first bytes of a file, after its last stream and as an
// output. An archive, and a format that no build reads, are only the first
// two.
struct compressed_format {
    const char* name; // as a user knows it: "gzip"
    decompressing_commands decompress;
    // Those commands on Windows, where 7-Zip stands in for the tools it
    // lacks and the tar of Windows 10 and later reads a zip: "7z x -so".
    decompressing_commands decompress_on_windows;
    // The tar commands that write a member of a tar archive compressed so,
    // named after them or from standard input: "tar -xOzf", "tar -xOzf -".
    // GNU tar and the tar of Windows take the same options. None for an
    // archive.
    decompressing_commands tar_extract{};
    // The first bytes of its files: either of two marks (an empty one marks
    // nothing).
    byte_mark magic[2]{};
    bool archive = false; // it holds files rather than a table
    stream_tail_rules tail{};
    writer_facts writing{};

    // Tells whether the first bytes of a file mark it as one of this format.
    constexpr bool marks(std::string_view first_bytes) const noexcept
    {
        for (const byte_mark& mark : magic)
            if (!mark.lowest.empty() && mark.starts(first_bytes))
                return true;
        return false;
    }
};

// What a call into a format's library gives when it did not fail, in
// place of its words.
inline constexpr const char* no_failure = nullptr;

// What one call into a format's library did.
struct library_step {
    std::size_t consumed = 0;    // compressed bytes taken
    std::size_t produced = 0;    // bytes written
    bool stream_ended = false;   // a stream ended, and all of it is written
    const char* error = nullptr; // the library's words, when it failed
};

// A format's decoding, which its type has when this build has the format's
// library. open() starts the library; step() decodes from the size bytes at
// in into the room bytes at out, with last when in holds the last of the
// input; next_stream() readies the library for a stream that follows the
// one that ended; end() frees what it holds. open() and next_stream()
// return the library's words when they fail, or nullptr.
template <typename Format>
concept has_library = requires(Format& format, const char* in, std::size_t size, char* out, bool last) {
    { format.open() } -> std::same_as<const char*>;
    { format.step(in, size, out, size, last) } -> std::same_as<library_step>;
    { format.next_stream() } -> std::same_as<const char*>;
    format.end();
};

// A count for a library that takes at most an unsigned int's worth of bytes
// in one call.
constexpr unsigned unsigned_count(std::size_t size) noexcept
{
    constexpr std::size_t most = std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(size < most ? size : most);
}

// Makes a list's state (decoding or encoding) the one of the format at the
// place wanted in the list.
template <typename Variant, std::size_t place = 0>
void choose_format(Variant& stream, std::size_t wanted) noexcept
{
    if constexpr (place < std::variant_size_v<Variant>) {
        if (place == wanted)
            stream.template emplace<place>();
        else
            choose_format<Variant, place + 1>(stream, wanted);
    }
}

} // namespace qorvalen
