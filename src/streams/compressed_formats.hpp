// Compressed and archived files, told by their first bytes.
#pragma once

#include "streams/decoder.hpp"
#include "streams/formats/format_parts.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace qorvalen {

// A format whose files start with a fixed run of bytes.
struct compressed_format {
    const char* name; // as a user knows it: "gzip"
    decompressing_commands decompress;
    // Those commands on Windows, where 7-Zip stands in for the tools it
    // lacks and the tar of Windows 10 and later reads a zip: "7z x -so".
    decompressing_commands decompress_on_windows;
    // How it is decompressed here; none for an archive, which holds files
    // rather than a table.
    std::optional<compression> kind;
};

// The most first bytes compressed_format_of looks at.
constexpr std::size_t compressed_magic_bytes = 10;

// Returns the format that the first bytes of a file mark it as, or nullptr
// for a file of none of them, which is then read as a table.
const compressed_format* compressed_format_of(std::string_view first_bytes) noexcept;

// The zip format, whose archives' files can be named.
const compressed_format* zip_format() noexcept;

// Returns the wide text encoding that the first bytes of a file show, for
// iconv ("UTF-16LE", "UTF-32BE", "UTF-16" with a byte-order mark), or
// nullptr for none: the file begins with the mark FF FE or FE FF, or one of
// its first two bytes is NUL. Such text cannot be a table as it stands.
const char* wide_text_encoding_of(std::string_view first_bytes) noexcept;

} // namespace qorvalen
