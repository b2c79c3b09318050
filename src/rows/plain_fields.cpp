#include "rows/plain_fields.hpp"

#include "numbers/fixed_format.hpp"
#include "numbers/plain_number.hpp"
#include "numbers/reciprocal_units.hpp"
#include "rows/field_starts.hpp"
#include "rows/findings.hpp"
#include "rows/path_counts.hpp"

#include <algorithm>
#include <cstring>

namespace qorvalen {

namespace {

// Fields converted in one go at most: by convert_fast_fields, and by
// convert_plain_fields.
constexpr std::int32_t max_fast_run = 256;
constexpr std::int32_t max_run = 64;
// Bytes a field needs before the end of the buffer: the short field's word
// with room to spare. The fast read may look further, into the padding.
constexpr std::ptrdiff_t field_margin = 32;
// Room a field takes at most when its reciprocal is printed the fast way:
// a tab and the text.
constexpr std::size_t fast_room = 1 + fixed_detail::fast_format_room;
// Room a field takes at most when printed the exact way.
constexpr std::size_t exact_room = 1 + fixed_format_size(reciprocal_decimals);

bool is_blank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// What the fields of a run went through, for the path counts.
struct run_paths {
    std::int32_t plain = 0;
    std::int32_t divided = 0;
    std::int32_t zeros = 0;
    std::int32_t exact = 0;
};

// Writes a tab and what the value read becomes: its reciprocal (given),
// printed the fast way when that is certain and the exact way otherwise, or
// 0. The room at written holds fast_room bytes and then room_after; when the
// exact way is taken, room for it and room_after is asked for anew. Returns
// the end of the text, and sets text to its start, after the tab.
char* write_reciprocal(double value, double reciprocal, char* written, std::size_t room_after, text_output& out,
                       char*& text, run_paths& paths)
{
    *written = '\t';
    text = written + 1;
    if (!(value > 0.0)) {
        *text = '0';
        ++paths.zeros;
        return text + 1;
    }
    if (char* const fast_end = format_fixed_fast<reciprocal_decimals>(reciprocal, text))
        return fast_end;
    // Near a rounding boundary, or huge.
    out.wrote(written);
    written = out.room(exact_room + room_after);
    *written = '\t';
    text = written + 1;
    ++paths.exact;
    return format_fixed_exactly(reciprocal, reciprocal_decimals, text, written + exact_room);
}

// Writes a tab and the reciprocal given by its units (fast_room bytes).
// Returns the end of the text, and sets text to its start, after the tab.
// Always inlined, as the printing of one field then overlaps the next's.
[[gnu::always_inline]] inline char* write_reciprocal_units(std::uint64_t units, char* written, char*& text, run_paths& paths)
{
    *written = '\t';
    text = written + 1;
    ++paths.divided;
    return format_units<reciprocal_decimals>(units, text);
}

// write_reciprocal for a plain decimal: by its units when the division
// decides them, else by its value.
char* write_plain_reciprocal(const plain_decimal& decimal, char* written, std::size_t room_after, text_output& out,
                             char*& text, run_paths& paths)
{
    static_assert(reciprocal_decimals == 5, "divided_reciprocal_units gives units of 10^-5");
    if (const reciprocal_units divided = divided_reciprocal_units(decimal); divided.decided)
        return write_reciprocal_units(divided.units, written, text, paths);
    const double value = plain_decimal_value(decimal);
    return write_reciprocal(value, 1.0 / (value > 0.0 ? value : 1.0), written, room_after, out, text, paths);
}

// Counts the paths of the fields a run printed.
void count_printed(const run_paths& paths, std::int32_t printed)
{
    count_path(value_path::written_as_zero, paths.zeros);
    count_path(value_path::printed_exactly, paths.exact);
    count_path(value_path::printed_by_division, paths.divided);
    count_path(value_path::printed_fast, printed - paths.divided - paths.zeros - paths.exact);
}

} // namespace

std::int32_t convert_fast_fields(text_input& in, text_output& out, field_cache& cache, std::int32_t count)
{
    const std::int32_t run = std::min(count, max_fast_run);
    const text_window ahead = in.chars().ahead();
    const char* next = ahead.next;
    const char* const end = ahead.end;
    char* written = out.room(static_cast<std::size_t>(run) * fast_room);
    run_paths paths;
    field_starts starts(next, end, field_margin);
    std::int32_t done = 0;
    for (; done < run; ++done) {
        // The field after at most one tab or blank: from the masks where
        // they found it.
        const char* const masked = starts.after(next);
        const bool one_apart = masked != nullptr && masked - next <= 1;
        if (one_apart)
            starts.take();
        const short_field field = one_apart ? starts.short_field_at(masked) : short_field_at(next, end);
        const field_cache::entry* known = field.bytes != 0 ? cache.find(field.bytes) : nullptr;
        if (known != nullptr) {
            *written = '\t';
            std::memcpy(written + 1, known->text, field_cache::max_text);
            written += 1 + known->length();
            next = field.end;
            continue;
        }
        // Not known: read the plain way, when the field is plain and white
        // space ends it, so that the read keeps to the field and no decimal
        // comma can follow it. Long fields before any known one are left to
        // convert_plain_fields, which takes a row of them faster.
        const char* const start = next + is_blank(*next);
        if ((field.bytes == 0 && done == paths.plain) || end - start < field_margin || is_white_space(*start))
            break;
        plain_decimal decimal;
        const char* const stop = parse_plain_decimal_digits(start, end, decimal);
        if (stop == nullptr || !is_white_space(*stop))
            break;
        char* text = nullptr;
        written = write_plain_reciprocal(decimal, written, static_cast<std::size_t>(run - done - 1) * fast_room, out,
                                         text, paths);
        if (field.bytes != 0 && stop == field.end)
            cache.store(field.bytes, text, static_cast<std::size_t>(written - text));
        next = stop;
        ++paths.plain;
    }
    in.chars().skip_to(next);
    out.wrote(written);
    count_path(value_path::cache, done - paths.plain);
    count_path(value_path::plain_read, paths.plain);
    count_printed(paths, paths.plain);
    return done;
}

namespace {

// Finds the next plain fields, up to limit, and reads them into decimals,
// keeping in keys those read whole as short fields (else 0). A line end or
// other white space ends the run, as the one-at-a-time reads count lines,
// and so does a field the cache knows. Returns how many it read, and sets
// next past the last.
std::int32_t read_plain_fields(text_window ahead, const field_cache& cache, std::int32_t limit, std::uint64_t* keys,
                               plain_decimal* decimals, const char*& next)
{
    next = ahead.next;
    const char* const end = ahead.end;
    field_starts starts(next, end, field_margin);
    std::int32_t taken = 0;
    while (taken < limit) {
        // The field after the blanks and tabs: where the masks found it, or
        // else the first byte that is none.
        const char* field = starts.after(next);
        const bool masked = field != nullptr;
        if (masked) {
            starts.take();
        } else {
            field = next;
            while (field < end && is_blank(*field))
                ++field;
        }
        if (end - field < field_margin || is_white_space(*field))
            break;
        const short_field bytes = masked ? starts.short_field_at(field) : short_field_from(field, end);
        if (bytes.bytes != 0 && cache.find(bytes.bytes) != nullptr)
            break;
        const char* const stop = parse_plain_decimal_digits(field, end, decimals[taken]);
        if (stop == nullptr)
            break;
        keys[taken] = stop == bytes.end && is_white_space(*stop) ? bytes.bytes : 0;
        next = stop;
        ++taken;
        // A field that is not followed by a blank ends the run: what comes
        // next is read the general way.
        if (!is_blank(*next))
            break;
    }
    return taken;
}

// Writes what the taken decimals become, a tab before each, and keeps the
// texts of those with a key in the cache.
void write_reciprocals(const plain_decimal* decimals, const std::uint64_t* keys, std::int32_t taken,
                       text_output& out, field_cache& cache)
{
    // The units where the division decides them, else the values and their
    // reciprocals, each apart from the others.
    reciprocal_units divided[max_run];
    double values[max_run];
    double reciprocals[max_run];
    for (std::int32_t at = 0; at < taken; ++at) {
        divided[at] = divided_reciprocal_units(decimals[at]);
        if (!divided[at].decided) {
            values[at] = plain_decimal_value(decimals[at]);
            reciprocals[at] = 1.0 / (values[at] > 0.0 ? values[at] : 1.0);
        }
    }

    // The texts.
    char* written = out.room(static_cast<std::size_t>(taken) * fast_room);
    run_paths paths;
    for (std::int32_t at = 0; at < taken; ++at) {
        char* text = nullptr;
        if (divided[at].decided)
            written = write_reciprocal_units(divided[at].units, written, text, paths);
        else
            written = write_reciprocal(values[at], reciprocals[at], written,
                                       static_cast<std::size_t>(taken - at - 1) * fast_room, out, text, paths);
        if (keys[at] != 0)
            cache.store(keys[at], text, static_cast<std::size_t>(written - text));
    }
    out.wrote(written);
    count_printed(paths, taken);
}

} // namespace

std::int32_t convert_plain_fields(text_input& in, text_output& out, field_cache& cache, std::int32_t count)
{
    std::uint64_t keys[max_run]; // short fields read whole, to keep in the cache
    plain_decimal decimals[max_run];
    const char* next = nullptr;
    const std::int32_t taken =
        read_plain_fields(in.chars().ahead(), cache, std::min(count, max_run), keys, decimals, next);
    if (taken == 0)
        return 0;
    in.chars().skip_to(next);
    count_path(value_path::plain_read, taken);
    write_reciprocals(decimals, keys, taken, out, cache);
    return taken;
}

} // namespace qorvalen
