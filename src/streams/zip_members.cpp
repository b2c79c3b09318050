#include "streams/zip_members.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <string_view>

namespace qorvalen {

namespace {

// The record that ends an archive: its signature and size, and the most a
// comment after it may add.
constexpr std::string_view end_signature = "PK\x05\x06";
constexpr std::size_t end_record_bytes = 22;
constexpr std::size_t max_comment_bytes = 0xffff;
// A central directory entry: its signature and size before the name.
constexpr std::string_view entry_signature = "PK\x01\x02";
constexpr std::size_t entry_bytes = 46;
// More directory than this is not read.
constexpr std::int64_t max_directory_bytes = 1024 * 1024;

// The little-endian number of count bytes at offset in bytes.
std::uint64_t little_endian(std::string_view bytes, std::size_t offset, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t at = count; at-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + at]);
    return value;
}

// Reads size bytes of the file from offset on; fewer when it ends first or
// reading fails.
std::string read_at(int descriptor, std::int64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const long count = platform::read_some(descriptor, bytes.data() + got, size - got,
                                               offset + static_cast<std::int64_t>(got));
        if (count <= 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

std::vector<std::string> zip_member_names(int descriptor, std::int64_t size)
{
    const auto tail_size = static_cast<std::size_t>(
        std::min<std::int64_t>(size, static_cast<std::int64_t>(end_record_bytes + max_comment_bytes)));
    const std::string tail = read_at(descriptor, size - static_cast<std::int64_t>(tail_size), tail_size);
    const std::size_t end = tail.size() < end_record_bytes ? std::string::npos
                                                            : tail.rfind(end_signature, tail.size() - end_record_bytes);
    if (end == std::string::npos)
        return {};
    const auto directory_size = static_cast<std::int64_t>(little_endian(tail, end + 12, 4));
    const auto directory_offset = static_cast<std::int64_t>(little_endian(tail, end + 16, 4));
    if (directory_size > max_directory_bytes || directory_offset + directory_size > size)
        return {};
    const std::string directory = read_at(descriptor, directory_offset, static_cast<std::size_t>(directory_size));
    std::vector<std::string> names;
    for (std::size_t at = 0; at + entry_bytes <= directory.size() && names.size() < max_zip_members_named;) {
        if (directory.compare(at, entry_signature.size(), entry_signature) != 0)
            break;
        const std::size_t name_size = little_endian(directory, at + 28, 2);
        const std::size_t rest = name_size + little_endian(directory, at + 30, 2) + little_endian(directory, at + 32, 2);
        if (at + entry_bytes + name_size > directory.size())
            break;
        std::string name = directory.substr(at + entry_bytes, name_size);
        if (!name.empty() && name.back() != '/')
            names.push_back(std::move(name));
        at += entry_bytes + rest;
    }
    return names;
}

} // namespace qorvalen
