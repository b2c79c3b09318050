#include "tables/tables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct count_case {
    const char* second_row_rest; // the second header row past its 12th character
    std::int32_t count;
    const char* last_word;       // the word that ended the count
    std::int64_t field;          // its tab-separated field, from 1; 0 for none
};

TEST(ColumnCount, CountsTheTabSeparatedFields)
{
    // rest of the second row          count  last word  its field
    const count_case cases[] = {
        {"101\t102\t103\n",               3,  "",      0},
        {"101\t102\t103\t\n",             3,  "",      0},
        {"101\t102 103\t104\n",           3,  "",      0},  // only a field's first word counts
        {"101\ttotal\t102\n",             2,  "total", 2},  // the word that ends the count is counted
        {"101\t102\ttotal\t103\n",        3,  "total", 3},
        {"0\t5\n",                        1,  "0",     1},
        {"0.5\t5\n",                      1,  "0.5",   1},
        {"-3\t5\n",                       2,  "",      0},  // a negative integer goes on
        {"\n",                            0,  "",      0},
        {"101 102 103\n",                 1,  "",      0},  // blanks are no separators
        {"101\t\t\t102\n",                2,  "",      0},  // empty fields are passed over
        {"\t101\t102\n",                  2,  "",      0},
        {"  \t101\n",                     2,  "",      0},  // a blank field counts the next word again
        {"101\t \t \t102\n",              4,  "",      0},
        {"12.5\t7\n",                     2,  "",      0},
        {"101\t102",                      2,  "",      0},  // no line end at the end of the input
        // Fields are numbered with the empty ones; a blank field that reads
        // the word of a later one names that word's own field.
        {"\t\t101\t \t\tx\t5\n",          2,  "x",     6},
        {"101\t \t \ttotal\n",            2,  "total", 4},
        {"101\t\t \t \t\t0\t7",           2,  "0",     6},
        {" \t \t \n\t7\n",                4,  "",      0},  // line ends are white space too
    };
    for (const count_case& c : cases) {
        const qorvalen::column_scan scan = qorvalen::count_columns(c.second_row_rest);
        EXPECT_EQ(scan.count, c.count) << c.second_row_rest;
        EXPECT_EQ(scan.word, c.last_word) << c.second_row_rest;
        EXPECT_EQ(scan.field, c.field) << c.second_row_rest;
    }
}

// The first field of blanks alone that makes the word after it count once
// more is named, with how many counts such fields added.
TEST(ColumnCount, BlankFieldsThatCountAWordAgainAreNamed)
{
    const struct {
        const char* second_row_rest;
        std::int64_t blank_field; // from 1; 0 for none
        const char* blank_text;
        std::int32_t recounted;
    } cases[] = {
        // rest of the second row     blank field  its text  counts added
        {"101\t102\n",                0,           "",       0},
        {"  \t101\n",                 1,           "  ",     1},
        {"101\t \t \t102\n",           2,           " ",      2},
        {"\t\t101\t \t\tx\t5\n",        0,           "",       0},  // the word after it ends the count
        {"\t\t101\t \t\t7\t5\n",        4,           " ",      1},
        {" \t \t \n\t7\n",              1,           " ",      3},
        {"101\t  \n",                 0,           "",       0},  // blanks at the end count nothing
    };
    for (const auto& c : cases) {
        const qorvalen::column_scan scan = qorvalen::count_columns(c.second_row_rest);
        EXPECT_EQ(scan.blank_field, c.blank_field) << c.second_row_rest;
        EXPECT_EQ(scan.blank_text, c.blank_text) << c.second_row_rest;
        EXPECT_EQ(scan.recounted, c.recounted) << c.second_row_rest;
    }
}

TEST(ColumnCount, WideRowsAreCountedWhole)
{
    // 400 fields take about 1,600 characters: no working copy of a fixed
    // size may cut the text the count reads.
    std::string text;
    for (int column = 1; column <= 400; ++column)
        text += std::to_string(column) + '\t';
    text += "\n";
    EXPECT_EQ(qorvalen::count_columns(text).count, 400);
}

} // namespace
