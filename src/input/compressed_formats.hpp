// Compressed and archived files, told by their first bytes.
#pragma once

#include "formats/compression.hpp"
#include "formats/format_parts.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace qorvalen {

// The most first bytes compressed_format_of looks at.
constexpr std::size_t compressed_magic_bytes = 13;

// Returns the format that the first bytes of a file mark it as, or nullptr
// for a file of none of them, which is then read as a table.
const compressed_format* compressed_format_of(std::string_view first_bytes) noexcept;

// How a format is decompressed here: its place in the list of compressed
// formats; none for an archive, which holds files rather than a table, or
// a format that no build reads.
std::optional<compression> compression_of(const compressed_format& format) noexcept;

// The zip format, whose archives' files can be named.
const compressed_format* zip_format() noexcept;
// The tar format, whose archives' files can be named too.
const compressed_format* tar_format() noexcept;

// The first bytes of a tar archive that is_tar_header looks at: its first
// header up to its mark, "ustar" at byte 257.
constexpr std::size_t tar_mark_end = 262;
// Tells whether the first bytes of a file, or of what it decompresses to,
// are the header of a tar archive, as GNU tar and POSIX tar write it.
bool is_tar_header(std::string_view first_bytes) noexcept;

// Returns the wide text encoding that the first bytes of a file show, for
// iconv ("UTF-16LE", "UTF-32BE", "UTF-16" with a byte-order mark), or
// nullptr for none: the file begins with the mark FF FE or FE FF, or
// exactly one of its first two bytes is NUL, or three of its first four
// are. Such text cannot be a table as it stands.
const char* wide_text_encoding_of(std::string_view first_bytes) noexcept;
// Tells whether the first bytes of a file, two NUL bytes that begin no wide
// text, show binary data (a disk image, /dev/zero) rather than text.
bool is_binary_data(std::string_view first_bytes) noexcept;

} // namespace qorvalen
