// Runs the built tool on generated tables of 4 to 10 MB, the sizes from which
// the data rows are shared among threads by default, with the real read
// block and chunk sizes: one thread, the default threads and three threads
// must write the same bytes, console text, warnings and status, from the
// file and through a pipe. The tables
// put block ends, chunk ends, CR LF pairs, long lines and the end of the
// data in the places where a chunked pass can lose or repeat rows.

#include "support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

// The settings of a run with the given threads and the real sizes.
std::vector<std::string> threads(const std::string& count)
{
    return {"QORVALEN_THREADS=" + count, "QORVALEN_CHUNK_BYTES=", "QORVALEN_BLOCK_BYTES="};
}

// How a generated table is laid out.
struct layout {
    std::string line_end = "\n";
    std::size_t width = 0; // lines padded with blanks to this many bytes, line end included; 0: not padded
    bool wrapped = false;  // each row's last value on a line of its own
};

// An hourly row of two values.
std::string row(int index, const layout& form)
{
    const int day = index / 24;
    std::string text = std::to_string(2000 + day / 365) + " " + std::to_string(day / 28 % 12 + 1) + " " +
                       std::to_string(day % 28 + 1) + " " + std::to_string(index % 24 + 1) + " " +
                       std::to_string(index % 97) + "." + std::to_string(index % 13) + " ";
    text += form.wrapped ? form.line_end : "";
    text += std::to_string(index % 7 * 3);
    if (form.width > 0 && text.size() + form.line_end.size() < form.width)
        text.append(form.width - text.size() - form.line_end.size(), ' ');
    return text + form.line_end;
}

// Five header rows, then rows until the table holds at least bytes. With a
// width, the title is padded so that the header rows end at a multiple of it.
std::string table(std::size_t bytes, const layout& form = {})
{
    const std::string& end = form.line_end;
    const std::string rest = "00\t00\t00\t00\t101\t102" + end + "third" + end + "fourth" + end + "fifth" + end;
    std::string title = "title";
    if (form.width > 0)
        title.append(form.width - (title.size() + end.size() + rest.size()) % form.width, ' ');
    std::string text = title + end + rest;
    for (int index = 0; text.size() < bytes; ++index)
        text += row(index, form);
    return text;
}

// Puts text into table at the start of the line after offset.
std::string insert_at_line(std::string table, std::size_t offset, const std::string& text)
{
    const std::size_t line_start = table.find('\n', offset) + 1;
    return table.insert(line_start, text);
}

// A line of text padded with blanks to width bytes, line end included.
std::string padded_line(std::string text, std::size_t width, const std::string& line_end)
{
    text.append(width - text.size() - line_end.size(), ' ');
    return text + line_end;
}

// Five header rows, then rows that begin with an ISO date, as pandas and R
// write them, until the table holds at least bytes.
std::string iso_date_table(std::size_t bytes)
{
    std::string text = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n";
    for (int day = 0; text.size() < bytes; ++day)
        text += std::to_string(1900 + day / 365) + "-0" + std::to_string(day / 31 % 9 + 1) + "-" +
                std::to_string(day % 28 + 10) + "\t" + std::to_string(day % 9 + 1) + ".25\t" + std::to_string(day % 4) +
                "\n";
    return text;
}

struct large_case {
    const char* name;
    std::string (*input)(); // made when the case runs, not when the suite is set up
    std::vector<std::string> arguments; // after the two paths
};

void PrintTo(const large_case& c, std::ostream* os)
{
    *os << c.name;
}

class LargeTable : public testing::TestWithParam<large_case> {};

TEST_P(LargeTable, ConvertsAsOneThreadDoes)
{
    const large_case& c = GetParam();
    temp_folder folder;
    write_file(folder / "in.txt", c.input());
    std::vector<std::string> arguments = {"in.txt", "out.txt"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const std::string expected = test_support::expect_runs_as_one_thread(folder.path(), arguments,
                                                                         {threads(""), threads("3")});
    EXPECT_GT(expected.size(), 1000u);
}

constexpr std::size_t MB = 1000 * 1000;

// Lines of 64 bytes make every read block of 256 KiB end at a line end.
const layout fixed_crlf{"\r\n", 64, false};

INSTANTIATE_TEST_SUITE_P(Cases, LargeTable, testing::Values(
    large_case{"LineFeeds", [] { return table(6 * MB); }, {}},
    large_case{"CrLf", [] { return table(5 * MB, {"\r\n"}); }, {}},
    large_case{"FixedWidthCrLfLines", [] { return table(5 * MB + 200 * 1000, fixed_crlf); }, {}},
    large_case{"FixedWidthLines", [] { return table(4 * MB + 300 * 1000, {"\n", 64, false}); }, {}},
    large_case{"NoFinalLineEnd", [] { return table(5 * MB, fixed_crlf) + "2010 1 1 1 4 5"; }, {}},
    large_case{"RowCutByTheEnd", [] { return table(5 * MB, {"\r\n"}) + "2010 1 1 1 4"; }, {}},
    large_case{"Byte26InsideALateRow", [] { return table(5 * MB, fixed_crlf) + "2010 1 1 1 4\x1a 5\r\n" + table(MB, fixed_crlf); }, {}},
    large_case{"Byte26BetweenRows", [] { return insert_at_line(table(6 * MB, fixed_crlf), 4 * MB + 10, "\x1a"); }, {}},
    large_case{"UnreadableValueFarIn", [] { return insert_at_line(table(7 * MB), 6 * MB, "2010 1 1 1 nan 4\n"); }, {}},
    large_case{"WrappedRows", [] { return table(5 * MB, {"\r\n", 0, true}); }, {}},
    large_case{"RowsRunningOnNowAndThen", [] { return insert_at_line(insert_at_line(table(6 * MB), 2 * MB, "2010 1 1 1 4\n"),
                                                         5 * MB, "2010 1 1 2\n\n\n 3 4\n"); }, {}},
    // A row whose last value comes after a megabyte of empty lines, across
    // several chunks in which no row begins.
    large_case{"GapInsideARow", [] { return insert_at_line(table(5 * MB), 2 * MB, "2010 1 1 1 4" + std::string(MB, '\n') + "5\n"); }, {}},
    // A line of three megabytes of blanks after a row's last value, read
    // through in blocks by the chunk it ends.
    large_case{"LongLine", [] { return insert_at_line(table(5 * MB), MB, "2010 1 1 1 4 5" + std::string(3 * MB, ' ') + "\n"); }, {}},
    // A row that runs on into a long line: through a pipe, the chunks in
    // memory end before the line, and the row is finished from the input.
    large_case{"RowRunningOnIntoALongLine", [] { return insert_at_line(table(5 * MB), 2 * MB, "2010 1 1 1 4\n5" + std::string(MB, ' ') + "\n"); }, {}},
    large_case{"LongLineOfFields", [] { return insert_at_line(table(5 * MB), MB, "2010 1 1 1 4 5" + std::string(3 * MB / 2, '7') +
                                                 std::string(3 * MB / 2, ' ') + "1 2 3\n"); }, {}},
    large_case{"FieldsLeftOverAndText", [] { return table(4 * MB) + "2010 1 1 1 1 2 3 4\ntrailing text\n"; }, {}},
    // Fields read in parts: on every row, and far in, first and last in a
    // stretch of 512 KiB, whose lines of 64 bytes begin at its cuts.
    large_case{"IsoDates", [] { return iso_date_table(5 * MB); }, {}},
    large_case{"FieldsInPartsAtStretchCuts", [] {
                   return insert_at_line(insert_at_line(table(6 * MB, fixed_crlf), 4 * 524288 - 1,
                                                        padded_line("2010 1 1 1 4 0x10", 64, "\r\n")),
                                         3 * 524288 - 65, padded_line("2010 1 1 2 1.2.3", 64, "\r\n"));
               }, {}},
    large_case{"GivenColumnsRunOn", [] { return table(5 * MB); }, {"5", "3"}},
    large_case{"ManyHeaderRows", [] { return table(5 * MB); }, {"20000"}}),
    [](const testing::TestParamInfo<large_case>& param_info) { return std::string(param_info.param.name); });

} // namespace
