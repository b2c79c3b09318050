// The names of the files in a zip or tar archive, for the hint that refuses it.
#pragma once

#include "input/decoder.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorvalen {

// The most names an archive is listed by.
constexpr std::size_t max_archive_members_named = 20;

// The files an archive holds, as far as they were told.
struct member_names {
    std::vector<std::string> names; // at most max_archive_members_named
    bool all = true;                // false when it may hold more
};

// Returns the names of the files (not the folders) that the zip archive of
// the given size, a regular file open on descriptor, holds, in the order of
// its central directory at the archive's end. Returns none when that
// directory cannot be found or read, or is larger than a table's archive
// would have.
member_names zip_member_names(int descriptor, std::int64_t size);

// Returns the names of the regular files that the tar archive, a regular
// file open on descriptor, holds, in the order of its headers, long names
// (GNU and pax) included. A compressed archive, which needs
// can_decode(*compressed), is decompressed for them as far as its first
// 64 MiB go: a longer one is named as far as they tell.
member_names tar_member_names(int descriptor, std::optional<compression> compressed);

} // namespace qorvalen
