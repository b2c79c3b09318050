// The names of the files in a zip archive, for the hint that refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorvalen {

// The most names zip_member_names returns.
constexpr std::size_t max_zip_members_named = 20;

// Returns the names of the files (not the folders) that the zip archive of
// the given size, a regular file open on descriptor, holds, in the order of
// its central directory at the archive's end; at most max_zip_members_named
// of them. Returns none when that directory cannot be found or read, or
// is larger than a table's archive would have.
std::vector<std::string> zip_member_names(int descriptor, std::int64_t size);

} // namespace qorvalen
