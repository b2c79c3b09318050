#include "warnings.hpp"

#include "console_text.hpp"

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

// The header rows: a second row that is no numbers, too few rows, no data.
void warn_about_header(const run_findings& found)
{
    const header_end& header = found.header;
    if (header.second_row_read && !header.date_fields_read && found.column_count > 0)
        warn(found, header.second_row_line,
             "the second header row does not begin with four numbers (\"" + printable(header.date_stop.text) +
                 "\" is no number), so its " + number(found.column_count) + " column values were written as 0.000");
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
    warn(found, first.first_line,
         std::string(header.count > 0 ? "the second header row" : "the row") + " holds only " +
             number(first.first_detail) + " of its " + number(found.column_count) +
             " values on its line, so it runs onto the next line, the rest of which is dropped");
}

void warn_about_left_over_fields(const run_findings& found)
{
    const irregular_rows& left_over = found.data.left_over;
    if (left_over.count == 0)
        return;
    warn(found, left_over.first_line,
         "the line holds " + number(left_over.first_detail) + " more fields than the " +
             number(found.column_count) +
             " columns counted in the second header row; they were not converted (the number of data columns "
             "can be given as the fourth argument)");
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
             "cannot read \"" + printable(stop.at.text) + "\" as a number; the conversion stopped there");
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
    warn_about_run_on_rows(found);
    warn_about_left_over_fields(found);
    warn_about_stop(found);
    const std::int64_t ran_on = found.header.ran_on.count + found.data.ran_on.count;
    print_total(found, "rows that ran onto a later line", ran_on);
    print_total(found, "lines with fields that were not converted", found.data.left_over.count);
}

} // namespace qorvalen
