#include "input/compressed_formats.hpp"

#include "formats/format_list.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace qorvalen {

namespace {

// The compressed formats of the list, in its order.
constexpr auto compressions = []<std::size_t... place>(std::index_sequence<place...>) {
    return std::array<const compressed_format*, compression_count>{&all_compressions[place].facts...};
}(std::make_index_sequence<compression_count>());

// Archives, which hold files rather than a table. unzip reads no pipe:
// funzip writes the first file of a zip it is given. A 7z archive is read
// from a file alone. A tar archive has no first bytes of its own: its mark
// stands in its first header (is_tar_header).
constexpr compressed_format zip{.name = "zip",
                                .decompress = {"unzip -p", "funzip"},
                                .decompress_on_windows = {"tar -xOf", "tar -xOf -"},
                                .magic = {{"\x50\x4b\x03\x04", "\x50\x4b\x03\x04"}, {}},
                                .archive = true};
constexpr compressed_format seven_zip{.name = "7z",
                                      .decompress = {"7z x -so", nullptr},
                                      .decompress_on_windows = {"7z x -so", nullptr},
                                      .magic = {{"\x37\x7a\xbc\xaf\x27\x1c", "\x37\x7a\xbc\xaf\x27\x1c"}, {}},
                                      .archive = true};
constexpr compressed_format tar{.name = "tar",
                                .decompress = {"tar -xOf", "tar -xOf -"},
                                .decompress_on_windows = {"tar -xOf", "tar -xOf -"},
                                .archive = true};

// The legacy .lzma format of LZMA Utils, which liblzma reads as
// "LZMA-alone" and xz -dc decompresses; no build of this tool reads it. Its
// files have no mark, only a header of 13 bytes that xz tells by its
// values, as xz does: the properties byte, the dictionary size and the
// size of the data (all ones when unknown).
constexpr compressed_format lzma_alone{.name = "lzma (the legacy .lzma format)",
                                       .decompress = {"xz -dc", "xz -dc"},
                                       .decompress_on_windows = {"7z x -so", "7z x -si -so -tlzma"}};
constexpr std::size_t lzma_header_bytes = 13;

constexpr bool magic_fits(const compressed_format* format) noexcept
{
    return std::ranges::all_of(format->magic,
                               [](const byte_mark& mark) { return mark.lowest.size() <= compressed_magic_bytes; });
}
static_assert(std::ranges::all_of(compressions, magic_fits) && magic_fits(&zip) && magic_fits(&seven_zip) &&
                  lzma_header_bytes <= compressed_magic_bytes,
              "compressed_magic_bytes holds every format's first bytes");

bool starts_with(std::string_view bytes, std::string_view magic) noexcept
{
    return bytes.substr(0, magic.size()) == magic;
}

// The little-endian number of count bytes at offset in bytes.
std::uint64_t little_endian(std::string_view bytes, std::size_t offset, std::size_t count) noexcept
{
    std::uint64_t value = 0;
    for (std::size_t at = count; at-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + at]);
    return value;
}

// Tells whether the first bytes are a header of the .lzma format as xz
// takes it: properties below 225 (9 * 5 * 5 choices), a dictionary size of
// 2^n or 2^n + 2^(n-1) bytes (or unknown, all ones), and a size of the data
// unknown or below 2^38 bytes. No text has such bytes: they hold at least
// two NUL bytes among the dictionary size's four.
bool is_lzma_alone_header(std::string_view first_bytes) noexcept
{
    if (first_bytes.size() < lzma_header_bytes || static_cast<unsigned char>(first_bytes[0]) >= 225)
        return false;
    const std::uint64_t dictionary = little_endian(first_bytes, 1, 4);
    const std::uint64_t data_size = little_endian(first_bytes, 5, 8);
    const std::uint64_t power = std::bit_floor(dictionary);
    const bool dictionary_told =
        dictionary == 0xffffffff || (dictionary != 0 && (dictionary == power || dictionary == power + power / 2));
    return dictionary_told && (data_size == UINT64_MAX || data_size < std::uint64_t(1) << 38);
}

} // namespace

const compressed_format* compressed_format_of(std::string_view first_bytes) noexcept
{
    for (const compressed_format* format : compressions)
        if (format->marks(first_bytes))
            return format;
    for (const compressed_format* archive : {&zip, &seven_zip})
        if (archive->marks(first_bytes))
            return archive;
    if (is_lzma_alone_header(first_bytes))
        return &lzma_alone;
    return nullptr;
}

std::optional<compression> compression_of(const compressed_format& format) noexcept
{
    for (std::size_t place = 0; place < compression_count; ++place)
        if (std::string_view(all_compressions[place].facts.name) == format.name)
            return compression(place);
    return std::nullopt;
}

const compressed_format* zip_format() noexcept
{
    return &zip;
}

const compressed_format* tar_format() noexcept
{
    return &tar;
}

bool is_tar_header(std::string_view first_bytes) noexcept
{
    return first_bytes.size() >= tar_mark_end && first_bytes.substr(257, 5) == "ustar";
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
    if (first_bytes.size() >= 2 && first_bytes[0] == '\0' && first_bytes[1] != '\0')
        return "UTF-16BE";
    return nullptr;
}

bool is_binary_data(std::string_view first_bytes) noexcept
{
    using namespace std::string_view_literals;
    return starts_with(first_bytes, "\0\0"sv) && wide_text_encoding_of(first_bytes) == nullptr;
}

} // namespace qorvalen
