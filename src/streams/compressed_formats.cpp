/*
 * Matches a file's first bytes against tables built at compile time and gives the entry found, or
 * nullptr. The formats that can have a decoder are tried before the two archives, whose kind is
 * empty. A separate test recognises wide text by byte-order marks and by where NUL bytes fall. No
 * state is kept, and the pointers returned refer to constants, so a caller never frees them.
 */
#include "streams/compressed_formats.hpp"

#include "streams/formats/format_list.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace qorvalen {

namespace {

// A format and the first bytes of its files.
struct marked_format {
    byte_mark magic;
    compressed_format format;
};

// The compressed formats, in the list's order.
constexpr auto compressions = []<std::size_t... place>(std::index_sequence<place...>) {
    // Each entry's kind holds its own index in all_compressions, so the order here and there must
    // stay the same.
    return std::array<marked_format, compression_count>{
        marked_format{all_compressions[place].facts.magic,
                      {all_compressions[place].facts.name, all_compressions[place].facts.decompress,
                       all_compressions[place].facts.decompress_on_windows, compression(place)}}...};
}(std::make_index_sequence<compression_count>());

// Archives, which hold files rather than a table. unzip reads no pipe:
// funzip writes the first file of a zip it is given. A 7z archive is read
// from a file alone.
constexpr marked_format zip{{"\x50\x4b\x03\x04", "\x50\x4b\x03\x04"},
                            {"zip", {"unzip -p", "funzip"}, {"tar -xOf", "tar -xOf -"}, std::nullopt}};
constexpr marked_format seven_zip{{"\x37\x7a\xbc\xaf\x27\x1c", "\x37\x7a\xbc\xaf\x27\x1c"},
                                  {"7z", {"7z x -so", nullptr}, {"7z x -so", nullptr}, std::nullopt}};

constexpr bool magic_fits(const marked_format& marked) noexcept
{
    return marked.magic.lowest.size() <= compressed_magic_bytes;
}
// A mark longer than the limit stops the build, as a caller that fetches only that many bytes
// could never match it.
static_assert(std::ranges::all_of(compressions, magic_fits) && magic_fits(zip) && magic_fits(seven_zip),
              "compressed_magic_bytes holds every format's first bytes");

bool starts_with(std::string_view bytes, std::string_view magic) noexcept
{
    // substr stops at the end of a short input, which then compares unequal instead of reading
    // past it.
    return bytes.substr(0, magic.size()) == magic;
}

} // namespace

const compressed_format* compressed_format_of(std::string_view first_bytes) noexcept
{
    for (const marked_format& marked : compressions)
        if (marked.magic.starts(first_bytes))
            return &marked.format;
    for (const marked_format* archive : {&zip, &seven_zip})
        if (archive->magic.starts(first_bytes))
            return &archive->format;
    return nullptr;
}

const compressed_format* zip_format() noexcept
{
    return &zip.format;
}

const char* wide_text_encoding_of(std::string_view first_bytes) noexcept
{
    using namespace std::string_view_literals;
    // UTF-32 is tested before UTF-16 because FF FE 00 00 also begins with the UTF-16 mark FF FE.
    // The sv suffix keeps the NUL bytes, at which a plain literal would end.
    if (starts_with(first_bytes, "\xff\xfe\x00\x00"sv) ||
        (first_bytes.size() >= 4 && first_bytes[0] != '\0' && first_bytes.substr(1, 3) == "\0\0\0"sv))
        return "UTF-32LE";
    if (starts_with(first_bytes, "\x00\x00\xfe\xff"sv) ||
        (first_bytes.size() >= 4 && first_bytes.substr(0, 3) == "\0\0\0"sv && first_bytes[3] != '\0'))
        return "UTF-32BE";
    if (starts_with(first_bytes, "\xff\xfe"sv) || starts_with(first_bytes, "\xfe\xff"sv))
        return "UTF-16";
    // Without a mark, the place of the NUL tells the byte order: 31 00 32 00 is the text 12 in
    // UTF-16LE, and 00 31 00 32 the same in UTF-16BE.
    if (first_bytes.size() >= 2 && first_bytes[0] != '\0' && first_bytes[1] == '\0')
        return "UTF-16LE";
    if (first_bytes.size() >= 2 && first_bytes[0] == '\0')
        return "UTF-16BE";
    return nullptr;
}

} // namespace qorvalen
