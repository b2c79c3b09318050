#include "rows/row_shape.hpp"

#include "numbers/char_classes.hpp"
#include "numbers/formatted_reads.hpp"

#include <string>

namespace qorvalen {

namespace {

// The characters of a field, as the number reads take them.
struct field_source {
    std::string_view text;
    std::size_t at = 0;

    // The cast keeps a byte 0xFF at 255, apart from the -1 that marks the end.
    int peek() const noexcept { return at < text.size() ? static_cast<unsigned char>(text[at]) : -1; }
    void take() noexcept { ++at; }
};

} // namespace

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> first_fields(std::string_view line, std::size_t count)
{
    line = line.substr(0, line.find('\n'));
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (fields.size() < count) {
        while (at < line.size() && is_white_space(line[at]))
            ++at;
        if (at == line.size())
            break;
        const std::size_t start = at;
        while (at < line.size() && !is_white_space(line[at]))
            ++at;
        fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// A read can succeed on just the beginning of a field, so the cursor must also have reached its
// end.
bool is_number(std::string_view field)
{
    field_source source{field};
    double value = 0;
    std::string taken; // nothing kept
    return read_formatted_real(source, value, taken, 0) && source.at == field.size();
}

field_reads reads_of_field(std::string_view field, std::int32_t date_reads, std::int32_t value_reads)
{
    field_source source{field};
    field_reads reads;
    for (std::int32_t read = 0; read < date_reads + value_reads && source.at < field.size(); ++read) {
        const std::size_t start = source.at;
        std::int32_t date = 0;
        double value = 0;
        std::string taken; // nothing kept
        const bool took = read < date_reads ? read_formatted_integer(source, date, taken, 0)
                                            : read_formatted_real(source, value, taken, 0);
        if (!took) {
            reads.rest = field.substr(start);
            reads.rest_unreadable = true;
            return reads;
        }
        reads.parts.push_back(field.substr(start, source.at - start));
    }
    reads.rest = field.substr(source.at);
    return reads;
}

// Returns -1 without four leading integers, else 0 to limit: "24 1 1 0 5 x 7" with limit 3 gives
// 1.
std::int64_t values_after_date_fields(std::string_view line, std::size_t limit)
{
    const std::vector<std::string_view> fields = first_fields(line, 4 + limit);
    if (fields.size() < 4)
        return -1;
    for (std::size_t date = 0; date < 4; ++date)
        if (!is_whole_number(fields[date]))
            return -1;
    std::int64_t values = 0;
    for (std::size_t at = 4; at < fields.size() && is_number(fields[at]); ++at)
        ++values;
    return values;
}

} // namespace qorvalen
