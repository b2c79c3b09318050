#include "tables/tables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct count_case {
    const char* second_row_rest; // the second header row past its 12th character
    std::int32_t count;
    const char* last_word;       // the word that ended the count
};

TEST(ColumnCount, CountsTheTabSeparatedFields)
{
    // rest of the second row          count  last word
    const count_case cases[] = {
        {"101\t102\t103\n",               3,  ""},
        {"101\t102\t103\t\n",             3,  ""},
        {"101\t102 103\t104\n",           3,  ""},       // only a field's first word counts
        {"101\ttotal\t102\n",             2,  "total"},  // the word that ends the count is counted
        {"101\t102\ttotal\t103\n",        3,  "total"},
        {"0\t5\n",                        1,  "0"},
        {"0.5\t5\n",                      1,  "0.5"},
        {"-3\t5\n",                       2,  ""},       // a negative integer goes on
        {"\n",                            0,  ""},
        {"101 102 103\n",                 1,  ""},       // blanks are no separators
        {"101\t\t\t102\n",                2,  ""},       // empty fields are passed over
        {"\t101\t102\n",                  2,  ""},
        {"  \t101\n",                     2,  ""},       // a blank field counts the next word again
        {"101\t \t \t102\n",              4,  ""},
        {"12.5\t7\n",                     2,  ""},
        {"101\t102",                      2,  ""},       // no line end at the end of the input
    };
    for (const count_case& c : cases) {
        const qorvalen::column_scan scan = qorvalen::count_columns(c.second_row_rest);
        EXPECT_EQ(scan.count, c.count) << c.second_row_rest;
        EXPECT_EQ(scan.word, c.last_word) << c.second_row_rest;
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
