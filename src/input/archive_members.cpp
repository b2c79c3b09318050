#include "input/archive_members.hpp"

#include "input/compressed_formats.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <cstdlib>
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
        const platform::result<std::size_t> count = platform::read_some(
            descriptor, bytes.data() + got, size - got, offset + static_cast<std::int64_t>(got));
        if (!count || *count == 0)
            break;
        got += *count;
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

member_names zip_member_names(int descriptor, std::int64_t size)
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
    member_names found;
    std::vector<std::string>& names = found.names;
    for (std::size_t at = 0; at + entry_bytes <= directory.size() && names.size() < max_archive_members_named;) {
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
    found.all = names.size() < max_archive_members_named;
    return found;
}

namespace {

// A tar archive is read in blocks of 512 bytes: a header, then its file's
// bytes, padded to whole blocks.
constexpr std::size_t tar_block = 512;
// Compressed bytes decompressed to name a compressed archive's files, at
// most, and the most headers and long names read: an archive of tables
// names its first files well before.
constexpr std::int64_t max_tar_compressed_bytes = 64 * 1024 * 1024;
constexpr int max_tar_headers = 10000;
constexpr std::uint64_t max_tar_long_name = 64 * 1024;

// The bytes of a tar archive in order: read from the file as they are, or
// decompressed.
class tar_stream {
public:
    tar_stream(int descriptor, std::optional<compression> compressed) : descriptor_(descriptor)
    {
        if (compressed)
            decoder_.emplace(*compressed);
    }

    // Reads the next size bytes; fewer where the archive ends or is damaged
    // first, or where its compressed bytes were read as far as they are.
    std::string read(std::size_t size)
    {
        if (!decoder_) {
            std::string bytes = read_at(descriptor_, offset_, size);
            offset_ += static_cast<std::int64_t>(bytes.size());
            return bytes;
        }
        std::string bytes(size, '\0');
        std::size_t got = 0;
        for (std::size_t more = 1; got < size && more > 0; got += more)
            more = decode(bytes.data() + got, size - got);
        bytes.resize(got);
        return bytes;
    }
    // Passes over the next size bytes.
    void skip(std::uint64_t size)
    {
        if (!decoder_) {
            offset_ += static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX / 2));
            return;
        }
        char scratch[16384];
        for (std::size_t more = 1; size > 0 && more > 0; size -= more)
            more = decode(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof scratch)));
    }
    // Tells whether the compressed bytes were read no further than the most
    // that are.
    bool cut_short() const noexcept { return decoder_ && offset_ >= max_tar_compressed_bytes && !last_; }

private:
    // Decompresses into the room bytes at out; returns how many came, 0 at
    // the end of the compressed bytes or the most read of them, or where
    // they are damaged.
    std::size_t decode(char* out, std::size_t room)
    {
        for (;;) {
            if (in_at_ == in_.size() && !last_) {
                if (offset_ >= max_tar_compressed_bytes)
                    return 0;
                in_ = read_at(descriptor_, offset_, 65536);
                offset_ += static_cast<std::int64_t>(in_.size());
                in_at_ = 0;
                last_ = in_.empty();
            }
            const decode_step step = decoder_->step(in_.data() + in_at_, in_.size() - in_at_, out, room, last_);
            in_at_ += step.consumed;
            if (step.failed || step.produced > 0 || (last_ && step.consumed == 0))
                return step.failed ? 0 : step.produced;
        }
    }

    int descriptor_;
    std::int64_t offset_ = 0; // of the next byte read from the file
    std::optional<decoder> decoder_;
    std::string in_; // compressed bytes read, from in_at_ on not yet decoded
    std::size_t in_at_ = 0;
    bool last_ = false; // the compressed bytes have ended
};

// The text of a header field: its bytes up to the first NUL.
std::string tar_field(const std::string& header, std::size_t offset, std::size_t size)
{
    const std::string field = header.substr(offset, size);
    return field.substr(0, field.find('\0'));
}

// The number in a header field: octal digits, or with its first byte's top
// bit set, big-endian bytes (GNU tar's form for large sizes).
std::uint64_t tar_number(const std::string& header, std::size_t offset, std::size_t size)
{
    std::uint64_t value = 0;
    if (static_cast<unsigned char>(header[offset]) & 0x80) {
        for (std::size_t at = offset + 1; at < offset + size; ++at)
            value = value << 8 | static_cast<unsigned char>(header[at]);
        return value;
    }
    for (const char digit : tar_field(header, offset, size))
        if (digit >= '0' && digit <= '7')
            value = value << 3 | static_cast<std::uint64_t>(digit - '0');
    return value;
}

// The path a pax header's records give ("27 path=some/long/name.txt\n"),
// or empty.
std::string pax_path(const std::string& records)
{
    for (std::size_t at = 0; at < records.size();) {
        const std::size_t blank = records.find(' ', at);
        const std::size_t length = std::strtoull(records.c_str() + at, nullptr, 10);
        if (blank == std::string::npos || length <= blank - at || at + length > records.size())
            break;
        const std::string record = records.substr(blank + 1, at + length - blank - 2);
        if (record.rfind("path=", 0) == 0)
            return record.substr(5);
        at += length;
    }
    return {};
}

} // namespace

member_names tar_member_names(int descriptor, std::optional<compression> compressed)
{
    tar_stream archive(descriptor, compressed);
    member_names found;
    std::string long_name; // the name a GNU or pax header gives the next file
    for (int headers = 0; headers < max_tar_headers && found.names.size() < max_archive_members_named; ++headers) {
        const std::string header = archive.read(tar_block);
        // Two blocks of zeros end an archive, and fail the mark.
        if (header.size() < tar_block || !is_tar_header(header))
            break;
        const std::uint64_t size = tar_number(header, 124, 12);
        const std::uint64_t padded = (size + tar_block - 1) / tar_block * tar_block;
        const char type = header[156];
        if (type == 'L' || type == 'x') {
            if (size > max_tar_long_name)
                break;
            const std::string data = archive.read(static_cast<std::size_t>(padded)).substr(0, size);
            long_name = type == 'L' ? data.substr(0, data.find('\0')) : pax_path(data);
            continue;
        }
        const std::string prefix = tar_field(header, 345, 155);
        const std::string name =
            !long_name.empty() ? long_name : (prefix.empty() ? "" : prefix + "/") + tar_field(header, 0, 100);
        long_name.clear();
        // Regular files: '0', NUL in archives of old, '7' contiguous.
        if (type == '0' || type == '\0' || type == '7')
            found.names.push_back(name);
        archive.skip(padded);
    }
    found.all = found.names.size() < max_archive_members_named && !archive.cut_short();
    return found;
}

} // namespace qorvalen
