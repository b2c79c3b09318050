// Runs the built tool on tables that a regular file shows in memory a
// stretch at a time, read in blocks of many sizes, where the CR LF pairs,
// bytes 26, lone carriage returns, long lines and fields and the file's end
// meet the ends of the stretches and of the pages: every output byte,
// console text, warning and status must be those of one thread reading in
// blocks of the usual size, which takes each of these small tables in one
// piece, and the output that of the table read through a pipe.

#include "support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::temp_folder;
using test_support::write_file;

constexpr std::size_t page = 4096;

const std::string header = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n";

// Hourly rows of two values from first_hour on.
std::string rows(int count, int first_hour = 1)
{
    std::string text;
    for (int row = 0; row < count; ++row) {
        const int hour = first_hour + row;
        text += "2000 1 " + std::to_string(hour / 24 + 1) + " " + std::to_string(hour % 24 + 1) + " " +
                std::to_string(hour % 7) + ".25 " + std::to_string(hour % 5) + "\n";
    }
    return text;
}

// The header rows, then rows up to offset, the last of them padded with
// blanks so that the next line begins right there.
std::string rows_to(std::size_t offset)
{
    std::string text = header;
    for (int hour = 1; text.size() + 2 * 20 < offset; ++hour)
        text += rows(1, hour);
    text.insert(text.size() - 1, offset - text.size(), ' ');
    return text;
}

// The rows up to offset with the line end before it a CR LF pair, whose
// carriage return stands at offset - 2.
std::string crlf_before(std::size_t offset)
{
    std::string text = rows_to(offset);
    text[offset - 2] = '\r';
    return text;
}

struct shown_case {
    const char* name;
    std::string (*input)(); // made when the case runs, not when the suite is set up
};

void PrintTo(const shown_case& c, std::ostream* os)
{
    *os << c.name;
}

class ShownInput : public testing::TestWithParam<shown_case> {};

TEST_P(ShownInput, ReadsAsThroughAPipe)
{
    temp_folder folder;
    write_file(folder / "in.txt", GetParam().input());
    // Blocks of a byte, of the padding the fast reads look past the text
    // and one more, of a page less that padding, and of more than a page;
    // and chunks of a page among three threads.
    std::vector<std::vector<std::string>> settings;
    for (const char* block_bytes : {"1", "40", "41", "4056", "5000"})
        settings.push_back({"QORVALEN_THREADS=1", "QORVALEN_CHUNK_BYTES=", std::string("QORVALEN_BLOCK_BYTES=") + block_bytes});
    settings.push_back({"QORVALEN_THREADS=3", "QORVALEN_CHUNK_BYTES=4096", "QORVALEN_BLOCK_BYTES=61"});
    test_support::expect_runs_as_one_thread(folder.path(), {"in.txt", "out.txt"}, settings);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownInput, testing::Values(
    shown_case{"LineFeeds", [] { return rows_to(3 * page) + rows(200, 900); }},
    // CR LF pairs from a later page on: the stretches shown before are read
    // again, translated.
    shown_case{"CrLfFromALaterPage", [] { return crlf_before(2 * page) + rows(100, 900); }},
    shown_case{"CrLfAcrossAPageEnd", [] { return crlf_before(page + 1) + rows(300, 900); }},
    shown_case{"CrLfRightAfterAPageEnd", [] { return crlf_before(page + 2) + rows(300, 900); }},
    shown_case{"LoneCarriageReturnAtAPageEnd", [] { return rows_to(page - 1) + "\r" + rows(300, 900); }},
    shown_case{"Byte26AtAPageStart", [] { return rows_to(2 * page) + "\x1a" + rows(10, 900); }},
    shown_case{"Byte26InsideARowAtAPageEnd", [] { return rows_to(page - 12) + "2001 1 1 1 4\x1a 5\n" + rows(10, 900); }},
    shown_case{"LongLineOverPages", [] { return rows_to(page - 20) + "2001 1 1 1 4 5" + std::string(3 * page, ' ') + "\n" + rows(300, 900); }},
    shown_case{"LongFieldAcrossAPageEnd", [] { return rows_to(page - 20) + "2001 1 1 1 0.0000000000000000000000000000000000000025 5\n" + rows(300, 900); }},
    shown_case{"RowAcrossAPageEnd", [] { return rows_to(page - 9) + "2001 1 1 1\n\n4\n5\n" + rows(300, 900); }},
    // The file ends where its last page holds less than the padding past
    // it, or none.
    shown_case{"EndsAtAPageEnd", [] { return rows_to(2 * page); }},
    shown_case{"EndsWithinThePaddingOfAPageEnd", [] { return rows_to(2 * page - 39); }},
    shown_case{"EndsAPaddingBeforeAPageEnd", [] { return rows_to(2 * page - 40); }},
    shown_case{"EndsInsideARowAtAPageEnd", [] { return rows_to(2 * page - 14) + "2001 1 1 1 4 5"; }}),
    [](const testing::TestParamInfo<shown_case>& param_info) { return std::string(param_info.param.name); });

} // namespace
