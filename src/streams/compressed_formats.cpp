#include "streams/compressed_formats.hpp"

namespace qorvalen {

namespace {

// unzip reads no pipe: funzip writes the first file of a zip it is given.
// A 7z archive is read from a file alone.
constexpr compressed_format gzip{"gzip", {"zcat", "zcat"}, {"7z x -so", "7z x -si -so -tgzip"}, compression::gzip};
constexpr compressed_format bzip2{"bzip2", {"bzcat", "bzcat"}, {"7z x -so", "7z x -si -so -tbzip2"},
                                  compression::bzip2};
constexpr compressed_format xz{"xz", {"xzcat", "xzcat"}, {"7z x -so", "7z x -si -so -txz"}, compression::xz};
constexpr compressed_format zstd{"zstd", {"zstdcat", "zstdcat"}, {"7z x -so", nullptr}, compression::zstd};
constexpr compressed_format zip{"zip", {"unzip -p", "funzip"}, {"tar -xOf", "tar -xOf -"}, std::nullopt};
constexpr compressed_format seven_zip{"7z", {"7z x -so", nullptr}, {"7z x -so", nullptr}, std::nullopt};

bool starts_with(std::string_view bytes, std::string_view magic) noexcept
{
    return bytes.substr(0, magic.size()) == magic;
}

} // namespace

const compressed_format* compressed_format_of(std::string_view first_bytes) noexcept
{
    using namespace std::string_view_literals;
    if (starts_with(first_bytes, "\x1f\x8b"sv))
        return &gzip;
    if (starts_with(first_bytes, "\xfd\x37\x7a\x58\x5a\x00"sv))
        return &xz;
    if (starts_with(first_bytes, "\x28\xb5\x2f\xfd"sv))
        return &zstd;
    if (starts_with(first_bytes, "\x50\x4b\x03\x04"sv))
        return &zip;
    if (starts_with(first_bytes, "\x37\x7a\xbc\xaf\x27\x1c"sv))
        return &seven_zip;
    // "BZh", the block size 1 to 9, then the first block's mark.
    if (first_bytes.size() >= 10 && starts_with(first_bytes, "BZh") && first_bytes[3] >= '1' &&
        first_bytes[3] <= '9' && first_bytes.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv)
        return &bzip2;
    return nullptr;
}

const compressed_format* zip_format() noexcept
{
    return &zip;
}

const char* wide_text_encoding_of(std::string_view first_bytes) noexcept
{
    using namespace std::string_view_literals;
    if (starts_with(first_bytes, "\xff\xfe\x00\x00"sv) ||
        (first_bytes.size() >= 4 && first_bytes[0] != '\0' && first_bytes.substr(1, 3) == "\0\0\0"sv))
        return "UTF-32LE";
    if (starts_with(first_bytes, "\x00\x00\xfe\xff"sv) ||
        (first_bytes.size() >= 4 && first_bytes.substr(0, 3) == "\0\0\0"sv && first_bytes[3] != '\0'))
        return "UTF-32BE";
    if (starts_with(first_bytes, "\xff\xfe"sv) || starts_with(first_bytes, "\xfe\xff"sv))
        return "UTF-16";
    if (first_bytes.size() >= 2 && first_bytes[0] != '\0' && first_bytes[1] == '\0')
        return "UTF-16LE";
    if (first_bytes.size() >= 2 && first_bytes[0] == '\0')
        return "UTF-16BE";
    return nullptr;
}

} // namespace qorvalen
