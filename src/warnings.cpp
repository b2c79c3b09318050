#include "warnings.hpp"

#include "console_text.hpp"
#include "numbers/char_classes.hpp"
#include "streams/text_input.hpp"

#include <cstdio>

namespace qorvalen {

namespace {

// Prints one warning: "qorvalen: warning: NAME[:LINE]: TEXT".
void warn(const run_findings& found, std::int64_t line, const std::string& text)
{
    std::fprintf(stderr, "qorvalen: warning: %s", printable(found.input_name).c_str());
    if (line > 0)
        std::fprintf(stderr, ":%lld", static_cast<long long>(line));
    std::fprintf(stderr, ": %s\n", text.c_str());
}

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// The text as a message shows it: its control bytes as \xHH, and past its
// first max_quoted_field characters cut to "...".
std::string shortened(std::string_view text)
{
    if (text.size() <= max_quoted_field)
        return printable(text);
    return printable(text.substr(0, max_quoted_field)) + "...";
}

// The text in double quotes, shortened.
std::string quoted(std::string_view text)
{
    std::string result(1, '"');
    result.append(shortened(text)).append(1, '"');
    return result;
}

// The header rows: a second row that is no numbers, too few rows, no data.
void warn_about_header(const run_findings& found)
{
    const header_end& header = found.header;
    if (header.second_row_read && !header.date_fields_read && found.column_count > 0)
        warn(found, header.second_row_line,
             "the second header row does not begin with four numbers (" + quoted(header.date_stop.text) +
                 " is no number), so its " + number(found.column_count) + " column values were written as 0.000");
    if (header.rows_found < found.headrows) {
        warn(found, 0,
             "the input ends after " + number(header.rows_found) + " of the " + number(found.headrows) +
                 " header rows; no data row was converted");
        return;
    }
    if (found.data.rows == 0 && !found.data.stop)
        warn(found, 0, "there are no data rows after the " + number(header.rows_found) +
                           " header rows");
}

// The first row that ran onto a later line, the second header row or a data row.
void warn_about_run_on_rows(const run_findings& found)
{
    const irregular_rows& header = found.header.ran_on;
    const irregular_rows& first = header.count > 0 ? header : found.data.ran_on;
    if (first.count == 0)
        return;
    // Some rows short of values most likely hold an empty field; every row
    // short of them, or a second header row short of them with the count
    // given, a column count larger than the rows hold.
    const bool every_row = header.count > 0 ? !found.columns_counted : found.data.ran_on.count == found.data.rows;
    const std::string hint = !every_row
                                 ? " (an empty field, such as two tabs in a row, does this: missing values must be "
                                   "numbers here, such as -9999, which is written as 0)"
                                 : " (every row does: the number of data columns, " + number(found.column_count) +
                                       ", may be more than the rows hold)";
    warn(found, first.first_line,
         std::string(header.count > 0 ? "the second header row" : "the row") + " holds only " +
             number(first.first_detail) + " of its " + number(found.column_count) +
             " values on its line, so it runs onto the next line, the rest of which is dropped" + hint);
}

// Values left out by a column count that stopped early in the second
// header row: what the row holds, what was converted, where the count
// stopped and what to do.
void warn_about_left_over_fields(const run_findings& found)
{
    const irregular_rows& left_over = found.data.left_over;
    if (left_over.count == 0)
        return;
    const std::int64_t values = found.column_count + left_over.first_detail;
    const column_scan& scan = found.scan;
    std::string where = scan.word.empty()
                            ? "the second header row holds only " + number(found.column_count) +
                                  " tab-separated column fields past its date heading"
                            : "the column count stopped at field " + number(scan.field) +
                                  " of the second header row, " + quoted(scan.word) +
                                  ", which does not begin with a nonzero number";
    warn(found, left_over.first_line,
         "the row holds " + number(values) + " values, of which only the first " + number(found.column_count) +
             " were converted: " + where + "; give the number of data columns as the fourth argument (" +
             found.command + " " + number(values) + ") or put the catchments' numbers in the second header row");
}

// The hint a stop on a field gives: fields parted by other characters than
// white space, a missing-value marker, or a header row taken for data.
std::string stop_hint(const run_findings& found, const data_stop& stop)
{
    const std::string& text = stop.at.text;
    auto parted_by = [&text](char separator) {
        for (std::size_t at = 1; at + 1 < text.size(); ++at)
            if (text[at] == separator && is_digit(text[at - 1]) && is_digit(text[at + 1]))
                return true;
        return false;
    };
    for (const char separator : {';', ','})
        if ((separator == ';' && text.find(';') != std::string::npos) || parted_by(separator))
            return std::string(" (fields here are separated by white space, tabs or blanks, not \"") + separator + "\")";
    std::string lower;
    for (const char c : text)
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (const char* marker : {"na", "n/a", "nan", "-", "--", "null", "none", "missing", "?"})
        if (lower == marker)
            return " (missing values must be numbers here, such as -9999, which is written as 0)";
    // A word where the first data row should begin: a header row, most likely.
    const bool word = !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (word && stop.at.line == found.data.first_row_line && found.data.rows <= 1)
        return " (if line " + number(stop.at.line) + " is a header row, the header row count, argument 3, is larger than " +
               number(found.headrows) + ")";
    return "";
}

void warn_about_stop(const run_findings& found)
{
    if (!found.data.stop)
        return;
    const data_stop& stop = *found.data.stop;
    if (stop.why == data_stop::reason::input_ends_inside_row)
        warn(found, stop.at.line, "the input ends inside this row; the conversion stopped there");
    else
        warn(found, stop.at.line,
             "cannot read " + quoted(stop.at.text) + " as a number; the conversion stopped there" +
                 stop_hint(found, stop));
}

void warn_about_decimal_commas(const run_findings& found)
{
    const findings& data = found.data;
    if (data.decimal_commas.count == 0)
        return;
    // The number is shortened on its own, so that the comma is still shown.
    const std::string_view text = data.first_decimal_comma;
    const std::string_view number = text.substr(0, text.find(','));
    const std::string read_as = shortened(number);
    std::string quote(1, '"');
    quote.append(read_as).append(printable(text.substr(number.size()))).append(1, '"');
    warn(found, data.decimal_commas.first_line,
         quote + " was read as " + read_as + ": numbers here take a full stop as the decimal point");
}

void warn_about_data_like_header_row(const run_findings& found)
{
    const header_end& header = found.header;
    if (header.data_like.count > 0)
        warn(found, header.data_like.first_line,
             "header row " + number(header.data_like_row) + " reads as a data row (4 date fields and " +
                 number(header.data_like.first_detail) + " values); if it is one, the header row count (argument 3) is " +
                 number(header.data_like_row - 1));
}

void print_total(const run_findings& found, const char* what, std::int64_t count)
{
    if (count > 0)
        warn(found, 0, std::string(what) + ": " + number(count));
}

} // namespace

void print_warnings(const run_findings& found)
{
    warn_about_header(found);
    warn_about_data_like_header_row(found);
    warn_about_run_on_rows(found);
    warn_about_left_over_fields(found);
    warn_about_decimal_commas(found);
    warn_about_stop(found);
    if (!found.unread_tail.empty())
        warn(found, 0, found.unread_tail);
    const std::int64_t ran_on = found.header.ran_on.count + found.data.ran_on.count;
    print_total(found, "rows that ran onto a later line", ran_on);
    print_total(found, "lines with fields that were not converted", found.data.left_over.count);
    print_total(found, "values with a decimal comma", found.data.decimal_commas.count);
}

} // namespace qorvalen
