// Runs the built tool on tables with the mistakes real tables carry, each
// beside a regular table that the same rule leaves silent: the output bytes
// and standard output stay what the table format gives, standard error says
// what happened, and the exit status tells whether the output is the input
// converted row for row.

#include "support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::banner;
using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

// Five header rows naming three catchments, and what the tool writes for them.
const std::string header_in = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n";
// The date heading is replaced by YY, MM, DD and HH whatever it held, the catchments' numbers get
// three decimals, and every line ends in a carriage return and a newline. The other header rows
// pass through as text.
const std::string header_out = "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t103.000\r\nthird\r\nfourth\r\nfifth\r\n";
// Four date fields and three values a row. They are parted by blanks while the second header row
// has tabs: data rows are split at either, but the columns of the second header row are counted by
// tabs, which several cases below turn on.
const std::string rows_in = "2000 1 1 2 4 5 8\n2000 1 1 3 2 1 0\n";
// Each value comes out as its reciprocal with five decimals: 4 gives 0.25000, 5 gives 0.20000, 8
// gives 0.12500. A zero has no reciprocal and is written as a bare 0, without decimals.
const std::string rows_out = "2000\t1\t1\t2\t0.25000\t0.20000\t0.12500\r\n2000\t1\t1\t3\t0.50000\t1.00000\t0\r\n";
// A warning about one line goes on with its number, as in ":6: ", and a total for the whole table
// with ": " alone, so the constant stops before the colon. It holds for runs whose input is named
// in.txt.
const std::string w = "qorvalen: warning: in.txt";

// The text given, count times over.
std::string repeated(const std::string& text, int count)
{
    // Serves for text of more than one byte, which the string constructor cannot repeat.
    // LongWordCutBetweenCharacters needs it: its word is an "a" and thirty two-byte characters. A
    // quote holds at most 40 bytes, "a" and 19 of them make 1 + 2 * 19 = 39, and a twentieth would
    // end at 41, so the quote stops at 39. A count of zero or less gives an empty string.
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// The commands the hints give to fix in.txt, in each system's shell: on
// Windows a PowerShell pipeline run from cmd, on in.txt or on what a pipe
// brings.
std::string powershell_fix(const std::string& step, bool from_pipe = false)
{
    return "powershell -c \"" + std::string(from_pipe ? "$input" : "Get-Content 'in.txt'") + " | " + step + "\"";
}
const std::string second_row_fix = test_support::shell_text(
    "awk -v OFS='\\t' 'NR == 2 { $1 = $2 = $3 = $4 = \"00\" } 1' in.txt",
    powershell_fix("ForEach-Object -Begin { $n = 0 } -Process { $n++; if ($n -eq 2) { (@('00') * 4 + "
                   "(-split $_ | Select-Object -Skip 4)) -join [char]9 } else { $_ } }"));
std::string decimal_comma_fix(bool from_pipe = false)
{
    return test_support::shell_text(
        "sed 's/\\([0-9]\\),\\([0-9]\\)/\\1.\\2/g'" + std::string(from_pipe ? "" : " in.txt"),
        powershell_fix("ForEach-Object { $_ -replace '(\\d),(\\d)', '$1.$2' }", from_pipe));
}
std::string separator_fix(char separator)
{
    return test_support::shell_text(std::string("tr '") + separator + "' '\\t' < in.txt",
                                    powershell_fix(std::string("ForEach-Object { $_ -replace '\\") + separator +
                                                   "', [char]9 }"));
}
std::string marker_fix(const std::string& marker)
{
    return test_support::shell_text(
        "awk 'NR > 5 { sub(/\\r$/, \"\"); for (i = 1; i <= NF; i++) if ($i == \"" + marker +
            "\") $i = -9999 } 1' in.txt",
        powershell_fix("ForEach-Object -Begin { $n = 0 } -Process { $n++; if ($n -gt 5) { $_ -replace '(?<=^|\\s)" +
                       marker + "(?=\\s|$)', '-9999' } else { $_ } }"));
}
const std::string iso_date_fix = test_support::shell_text(
    "awk -v OFS='\\t' 'NR > 5 && $1 ~ /^[0-9]+-[0-9]+-[0-9]+/ { sub(/\\r$/, \"\"); n = split($1, d, /[-T:]/); "
    "$1 = d[1] OFS d[2] OFS d[3]; if (n > 3) $1 = $1 OFS d[4]; else if ($2 ~ /^[0-9]+:/) "
    "$2 = substr($2, 1, index($2, \":\") - 1); else $1 = $1 OFS 1 } 1' in.txt",
    powershell_fix("ForEach-Object -Begin { $n = 0 } -Process { $n++; if ($n -gt 5 -and $_ -match "
                   "'^\\s*(\\d+)-(\\d+)-(\\d+)(?:[T ](\\d+):[\\d:.]*)?(?=\\s|$)') { $h = 1; if ($Matches[4]) { "
                   "$h = $Matches[4] }; (($Matches[1], $Matches[2], $Matches[3], $h) -join [char]9) + "
                   "$_.Substring($Matches[0].Length) } else { $_ } }"));
// What the warning on a field read in parts says after its parts, when the
// field is not a date.
const std::string mend_the_field = ": a number ends at the first character that cannot go on with it; mend that "
                                   "field: a field of a data row holds one number, such as 2.5, 16 or -9999, apart "
                                   "from the next by white space\n";

// One table, the arguments it is run with, and everything the run leaves behind. The expectations
// are whole texts, not pieces, so a case also fails when the tool says something more than it
// lists.
struct irregular_case {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string input;
    // The first of them is the number of header rows, argument 3 in the tool's messages, and the
    // second the number of data columns. With none given the cases expect five header rows and a
    // column count taken from the second header row.
    std::vector<std::string> arguments; // after the two paths
    // The bytes of out.txt, also where the conversion stops early: a row that breaks off keeps the
    // fields written before the stop and still gets its line end, as "2000\t1\t1\t4\r\n" in
    // MissingValueMarker.
    std::string output;
    // Stands between the banner and "ready..". Where the column count is given as an argument, the
    // second row's text past its heading follows the count and the report ends in two newlines;
    // where the tool counts for itself, it ends in one.
    std::string columns; // the column report on standard output
    // Written as for the Unix program; the test passes it through as_program_says before it
    // compares. Empty means that the tool has to stay silent, which is as much a part of the rule
    // as the warnings are.
    std::string err;     // all of standard error
    // 0 goes with warnings too, as long as no row is lost or misread: BlankSeparatedSecondRow
    // converts one column of three and still ends with 0. 4 stands for a conversion that stopped,
    // a row that ran onto a later line, a decimal comma read as the number before it, or an input
    // that ended within the header rows asked for.
    int status;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// irregular_case. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const irregular_case& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state: the test makes its own folder, and what differs from case to case comes with the
// parameter.
class IrregularTables : public testing::TestWithParam<irregular_case> {};

// Runs the tool once and then checks the output file, standard output, standard error and the
// status. All four are EXPECTs, so a single failing run shows every part that differs.
TEST_P(IrregularTables, SayWhatHappened)
{
    const irregular_case& c = GetParam();
    temp_folder folder;
    write_file(folder / "in.txt", c.input);
    // Bare names, with the tool started in the folder: its messages quote the paths as given, and
    // the expected texts could not hold the changing path of a temporary folder.
    std::vector<std::string> arguments = {"in.txt", "out.txt"};
    // The order matters, since the tool tells its arguments by position: {"5", "3"} gives "in.txt
    // out.txt 5 3", the very command some hints spell out.
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto run = run_tool(arguments, folder.path());
    EXPECT_EQ(read_file(folder / "out.txt"), c.output);
    // "ready.." is expected of the cases with status 4 as well: a conversion that stopped early
    // still closes its report, and only standard error and the status tell the difference.
    EXPECT_EQ(run.out, banner + c.columns + "ready..\n");
    EXPECT_EQ(run.err, test_support::as_program_says(c.err));
    EXPECT_EQ(run.status, c.status);
}

// Follows the last value of a row in LongRestOfARow. Blanks are no fields, so the case expects no
// warning of values left unconverted, and the row after it has to be read from its own beginning.
const std::string long_rest(2100, ' ');

INSTANTIATE_TEST_SUITE_P(Cases, IrregularTables, testing::Values(
    irregular_case{"RegularTable", header_in + rows_in, {}, header_out + rows_out, "3 columns \n", "", 0},

    // An empty field leaves the row a value short: it takes the next line's
    // year, and the rest of that line, a whole time step, is lost.
    irregular_case{"EmptyValueField", header_in + "2000 1 1 2 1\t\t2\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t1.00000\t0.50000\t0.00050\r\n2000\t1\t1\t3\t0.50000\t1.00000\t0\r\n",
                   "3 columns \n",
                   w + ":6: the row holds only 2 of its 3 values on its line, so it runs onto the next line, "
                       "the rest of which is dropped (an empty field, such as two tabs in a row, does this: missing "
                       "values must be numbers here, such as -9999, which is written as 0)\n" +
                       w + ": rows that ran onto a later line: 1\n", 4},
    irregular_case{"RowsOfTheGivenCount", header_in + rows_in, {"5", "3"}, header_out + rows_out,
                   "3 columns 101\t102\t103\n\n", "", 0},

    // More columns than the second row holds: its reads run into the third
    // line, which is dropped, and the header rows move down a line.
    irregular_case{"ColumnCountLargerThanTheSecondRow", header_in + rows_in, {"5", "4"},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t103.000\t0.000\r\nfourth\r\nfifth\r\n"
                   "2000 1 1 2 4 5 8\r\n2000\t1\t1\t3\t0.50000\t1.00000\t0\r\n",
                   "4 columns 101\t102\t103\n\n",
                   w + ":2: the second header row holds only 3 of its 4 values on its line, so it runs onto the "
                       "next line, the rest of which is dropped (every row does: the number of data columns, 4, may "
                       "be more than the rows hold)\n" + w + ":7: the input ends inside this row; "
                       "the conversion stopped there\n" + w + ": rows that ran onto a later line: 1\n", 4},
    // With two header rows the dropped line is the first data row.
    irregular_case{"ColumnCountLargerWithTwoHeaderRows",
                   "title\n00\t00\t00\t00\t101\t102\n2000 1 1 1 1 2 4\n2000 1 1 2 4 5 8\n", {"2", "3"},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t2000.000\r\n2000\t1\t1\t2\t0.25000\t0.20000\t0.12500\r\n",
                   "3 columns 101\t102\n\n",
                   w + ":2: the second header row holds only 2 of its 3 values on its line, so it runs onto the "
                       "next line, the rest of which is dropped (every row does: the number of data columns, 3, may "
                       "be more than the rows hold)\n" + w + ": rows that ran onto a later line: 1\n", 4},

    // Blanks between the second row's fields: one column is counted, and
    // the other catchments of every row are not converted.
    irregular_case{"BlankSeparatedSecondRow",
                   "title\n00 00 00 00 101 102 103\nthird\nfourth\nfifth\n" + rows_in, {},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns \n",
                   w + ":6: the row holds 3 values, of which only the first 1 was converted: the second header "
                       "row holds only 1 tab-separated column field past its date heading: the fields past it are "
                       "counted by tabs, not blanks; give the number of data columns as the fourth argument "
                       "(qorvalen in.txt out.txt 5 3) or begin the row with 00\\t00\\t00\\t00\\t and part the "
                       "catchments' numbers by tabs: " + second_row_fix + " | qorvalen - out.txt\n" + w +
                       ": lines with fields that were not converted: 2\n", 0},
    // A date heading shorter than 12 characters: the first catchment's
    // number is taken into it, and the last catchment is not converted.
    irregular_case{"ShortDateHeading", "title\n0\t0\t0\t0\t101\t102\t103\nthird\nfourth\nfifth\n" + rows_in, {},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\t0.20000\r\n2000\t1\t1\t3\t0.50000\t1.00000\r\n",
                   "2 columns \n",
                   w + ":6: the row holds 3 values, of which only the first 2 were converted: the second header "
                       "row holds only 2 tab-separated column fields past its date heading: the first 12 characters, "
                       "\"0\\t0\\t0\\t0\\t101\\t\", were taken as the date heading; give the number of data columns "
                       "as the fourth argument (qorvalen in.txt out.txt 5 3) or begin the row with 00\\t00\\t00\\t00\\t "
                       "and part the catchments' numbers by tabs: " + second_row_fix + " | qorvalen - out.txt\n" + w +
                       ": lines with fields that were not converted: 2\n", 0},
    irregular_case{"ShortDateHeadingOfBlanks", "title\n0 0 0 0 101 102 103\nthird\nfourth\nfifth\n" + rows_in, {},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns \n",
                   w + ":6: the row holds 3 values, of which only the first 1 was converted: the second header "
                       "row holds only 1 tab-separated column field past its date heading: the first 12 characters, "
                       "\"0 0 0 0 101 \", were taken as the date heading, and the fields past it are counted by tabs, "
                       "not blanks; give the number of data columns as the fourth argument (qorvalen in.txt out.txt 5 3) "
                       "or begin the row with 00\\t00\\t00\\t00\\t and part the catchments' numbers by tabs: " +
                       second_row_fix + " | qorvalen - out.txt\n" + w +
                       ": lines with fields that were not converted: 2\n", 0},
    // Fewer columns asked for than the rows hold: what was asked for, and
    // said as when they are counted; a count of 0 or below converts none.
    irregular_case{"FirstColumnsAskedFor", header_in + rows_in, {"5", "1"},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns 101\t102\t103\n\n",
                   w + ":6: the row holds 3 values, of which only the first 1 was converted, as argument 4, the "
                       "number of data columns, asks\n" + w + ": lines with fields that were not converted: 2\n", 0},
    irregular_case{"LaterRowHoldsMoreThanAskedFor", header_in + rows_in + "2000 1 1 4 2 1 0 16\r\n", {"5", "3"},
                   header_out + rows_out + "2000\t1\t1\t4\t0.50000\t1.00000\t0\r\n",
                   "3 columns 101\t102\t103\n\n",
                   w + ":8: the row holds 4 values, of which only the first 3 were converted, as argument 4, the "
                       "number of data columns, asks\n" + w + ": lines with fields that were not converted: 1\n", 0},
    irregular_case{"NoColumnsAskedFor", header_in + rows_in, {"5", "0"},
                   "title\r\nYY\tMM\tDD\tHH\r\nthird\r\nfourth\r\nfifth\r\n2000\t1\t1\t2\r\n2000\t1\t1\t3\r\n",
                   "0 columns 101\t102\t103\n\n",
                   w + ":6: the row holds 3 values, of which none were converted, as argument 4, the number of data "
                       "columns, asks\n" + w + ": lines with fields that were not converted: 2\n", 0},
    irregular_case{"ColumnsBelowZeroAskedFor", header_in + rows_in, {"5", "-2"},
                   "title\r\nYY\tMM\tDD\tHH\r\nthird\r\nfourth\r\nfifth\r\n2000\t1\t1\t2\r\n2000\t1\t1\t3\r\n",
                   "-2 columns 101\t102\t103\n\n",
                   w + ":6: the row holds 3 values, of which none were converted, as argument 4, the number of data "
                       "columns, asks\n" + w + ": lines with fields that were not converted: 2\n", 0},
    // CR LF line ends and blanks after the last value are no fields.
    irregular_case{"AllColumnsAskedForWithCarriageReturns", header_in + "2000 1 1 2 4 5 8 \t\r\n2000 1 1 3 2 1 0\r\n",
                   {"5", "3"}, header_out + rows_out, "3 columns 101\t102\t103\n\n", "", 0},

    // The heading the tool writes, given back to it as input.
    irregular_case{"HeadingAsSecondRow", "title\nYY\tMM\tDD\tHH\t101\t102\t103\nthird\nfourth\nfifth\n" + rows_in,
                   {}, "title\r\nYY\tMM\tDD\tHH\t0.000\t0.000\t0.000\r\nthird\r\nfourth\r\nfifth\r\n" + rows_out,
                   "3 columns \n",
                   w + ":2: the second header row does not begin with four numbers (\"YY\" is no number), so its 3 "
                       "column values were written as 0.000; begin it with 00\\t00\\t00\\t00\\t, then the catchments' "
                       "numbers, separated by tabs: " + second_row_fix + " | qorvalen - out.txt\n", 0},
    // The tool's own output read back, CR LF line ends and all.
    irregular_case{"OwnOutputReadBack", header_out + rows_out, {},
                   "title\r\nYY\tMM\tDD\tHH\t0.000\t0.000\t0.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t4.00000\t5.00000\t8.00000\r\n2000\t1\t1\t3\t2.00000\t1.00000\t0\r\n",
                   "3 columns \n",
                   w + ":2: the second header row does not begin with four numbers (\"YY\" is no number), so its 3 "
                       "column values were written as 0.000; begin it with 00\\t00\\t00\\t00\\t, then the catchments' "
                       "numbers, separated by tabs: " + second_row_fix + " | qorvalen - out.txt\n", 0},
    // One catchment past the heading, which the command keeps.
    irregular_case{"HeadingOfOneCatchmentAsSecondRow", "title\nYY\tMM\tDD\tHH\t101\nthird\nfourth\nfifth\n"
                   "2000 1 1 2 4\n2000 1 1 3 2\n",
                   {}, "title\r\nYY\tMM\tDD\tHH\t0.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns \n",
                   w + ":2: the second header row does not begin with four numbers (\"YY\" is no number), so its 1 "
                       "column value was written as 0.000; begin it with 00\\t00\\t00\\t00\\t, then the catchments' "
                       "numbers, separated by tabs: " + second_row_fix + " | qorvalen - out.txt\n", 0},
    // A second row parted by ';' holds no fields past its first four that
    // the command writing 00s over them would keep: it gets no command.
    irregular_case{"SecondRowPartedBySemicolons", "title\n00;00;00;00;101;102;103\nthird\nfourth\nfifth\n" + rows_in,
                   {}, "title\r\nYY\tMM\tDD\tHH\t0.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns \n",
                   w + ":2: the second header row does not begin with four numbers (\";00;00;00;101;102;103\" is no "
                       "number), so its 1 column value was written as 0.000; begin it with 00\\t00\\t00\\t00\\t, then "
                       "the catchments' numbers, separated by tabs\n" +
                       w + ":6: the row holds 3 values, of which only the first 1 was converted: the second header "
                       "row holds only 1 tab-separated column field past its date heading: the first 12 characters, "
                       "\"00;00;00;00;\", were taken as the date heading; give the number of data columns as the "
                       "fourth argument (qorvalen in.txt out.txt 5 3) or begin the row with 00\\t00\\t00\\t00\\t and "
                       "part the catchments' numbers by tabs\n" +
                       w + ": lines with fields that were not converted: 2\n", 0},

    // More header rows than the file holds: nothing is converted.
    irregular_case{"HeaderRowsBeyondTheFile", header_in + rows_in, {"1000000"},
                   header_out + "2000 1 1 2 4 5 8\r\n2000 1 1 3 2 1 0\r\n", "3 columns \n",
                   w + ": the input ends after 7 of the 1000000 header rows; no data row was converted\n" + w +
                       ":6: header row 6 reads as a data row (4 date fields and 3 values); if it is one, the header "
                       "row count (argument 3) is 5\n", 4},
    irregular_case{"HeaderRowsAndNoData", header_in, {}, header_out, "3 columns \n",
                   w + ": there are no data rows after the 5 header rows\n", 0},
    irregular_case{"HeaderRowsAsAsked", header_in + rows_in, {"7"},
                   header_out + "2000 1 1 2 4 5 8\r\n2000 1 1 3 2 1 0\r\n", "3 columns \n",
                   w + ": there are no data rows after the 7 header rows\n" + w +
                       ":6: header row 6 reads as a data row (4 date fields and 3 values); if it is one, the header "
                       "row count (argument 3) is 5\n", 0},

    // A decimal comma in the last column is read as the number before it:
    // said once with a total, and no fields are said to be left over.
    irregular_case{"DecimalCommaInTheLastColumn", header_in + "2000 1 1 2 4 5 1,5\n2000 1 1 3 2 1 0,25\n", {},
                   header_out + "2000\t1\t1\t2\t0.25000\t0.20000\t1.00000\r\n2000\t1\t1\t3\t0.50000\t1.00000\t0\r\n",
                   "3 columns \n",
                   w + ":6: \"1,5\" was read as 1: numbers here take a full stop as the decimal point; to write them "
                       "so: " + decimal_comma_fix() + " | qorvalen - out.txt\n" + w +
                       ": values with a decimal comma: 2\n", 4},
    // A long number is quoted cut, the comma still shown.
    irregular_case{"DecimalCommaAfterALongNumber", header_in + "2000 1 1 2 4 5 " + std::string(100, '2') + ",5\n", {},
                   header_out + "2000\t1\t1\t2\t0.25000\t0.20000\t0.00000\r\n", "3 columns \n",
                   w + ":6: \"" + std::string(40, '2') + "...,5\" was read as " + std::string(40, '2') +
                       "...: numbers here take a full stop as the decimal point; to write them so: " +
                       decimal_comma_fix() + " | qorvalen - out.txt\n" + w + ": values with a decimal comma: 1\n",
                   4},
    // In any other column the comma then stops the conversion.
    irregular_case{"DecimalCommaInAnotherColumn", header_in + "2000 1 1 2 4 1,5 8\n" + rows_in, {"5", "3"},
                   header_out + "2000\t1\t1\t2\t0.25000\t1.00000\r\n", "3 columns 101\t102\t103\n\n",
                   w + ":6: \"1,5\" was read as 1: numbers here take a full stop as the decimal point; to write them "
                       "so: " + decimal_comma_fix() + " | qorvalen - out.txt 5 3\n" + w +
                       ":6: cannot read \",5\" as a number; the conversion stopped there\n" + w +
                       ": values with a decimal comma: 1\n", 4},
    // A spreadsheet's export with semicolons, and a table of commas.
    irregular_case{"SemicolonSeparators", header_in + "2000;07;01;01;0,061;0,116;0,095\n", {},
                   header_out, "3 columns \n",
                   w + ":6: cannot read \";07;01;01;0,061;0,116;0,095\" as a number; the conversion stopped there "
                       "(fields here are separated by white space, tabs or blanks, not \";\"; to separate them by tabs: " +
                       separator_fix(';') + " | " + decimal_comma_fix(true) + " | qorvalen - out.txt)\n", 4},
    irregular_case{"CommaSeparators", header_in + "2000,7,1,1,4,5,8\n", {},
                   header_out, "3 columns \n",
                   w + ":6: cannot read \",7,1,1,4,5,8\" as a number; the conversion stopped there (fields here are "
                       "separated by white space, tabs or blanks, not \",\"; to separate them by tabs: " +
                       separator_fix(',') + " | qorvalen - out.txt)\n", 4},
    // A missing value written as a marker.
    irregular_case{"MissingValueMarker", header_in + rows_in + "2000 1 1 4 NA 5 8\n", {},
                   header_out + rows_out + "2000\t1\t1\t4\r\n", "3 columns \n",
                   w + ":8: cannot read \"NA\" as a number; the conversion stopped there (missing values must be "
                       "numbers here, such as -9999, which is written as 0: " +
                       marker_fix("NA") +
                       " | qorvalen - out.txt)\n", 4},
    // In the first data row, after its date fields, a marker is a missing
    // value still, not a header row.
    irregular_case{"MissingValueInTheFirstRow", header_in + "2000 1 1 2 4 nan 8\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t0.25000\r\n", "3 columns \n",
                   w + ":6: cannot read \"nan\" as a number; the conversion stopped there (missing values must be "
                       "numbers here, such as -9999, which is written as 0: " +
                       marker_fix("nan") +
                       " | qorvalen - out.txt)\n", 4},
    // Header row counts one off: too small, the stop says so; too large,
    // the row that reads as data.
    irregular_case{"HeaderRowCountTooSmall", "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nYY MM DD HH\n" + rows_in,
                   {"4"}, "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t103.000\r\nthird\r\nfourth\r\n", "3 columns \n",
                   w + ":5: cannot read \"YY\" as a number; the conversion stopped there (if line 5 is a header row, "
                       "the header row count, argument 3, is larger than 4)\n", 4},
    // A header row of a missing-value marker alone, taken for the first
    // data row: both readings are named, and no command that would turn the
    // header row into data.
    irregular_case{"HeaderRowCountTooSmallAtAMarker", "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\n-\n" + rows_in,
                   {"4"}, "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t103.000\r\nthird\r\nfourth\r\n", "3 columns \n",
                   w + ":5: cannot read \"-\" as a number; the conversion stopped there (if line 5 is a header row, "
                       "the header row count, argument 3, is larger than 4; missing values must be numbers here, such "
                       "as -9999, which is written as 0)\n", 4},
    irregular_case{"HeaderRowCountTooLarge", header_in + rows_in, {"6"},
                   header_out + "2000 1 1 2 4 5 8\r\n2000\t1\t1\t3\t0.50000\t1.00000\t0\r\n", "3 columns \n",
                   w + ":6: header row 6 reads as a data row (4 date fields and 3 values); if it is one, the header "
                       "row count (argument 3) is 5\n", 0},
    // Names in the second row: the count stops at the first of them.
    irregular_case{"NamesInTheSecondRow", "title\nYY MM DD HH Enns Salza Steyr\nthird\nfourth\nfifth\n" + rows_in, {},
                   "title\r\nYY\tMM\tDD\tHH\t0.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns Enns\n",
                   w + ":2: the second header row does not begin with four numbers (\"YY\" is no number), so its 1 "
                       "column value was written as 0.000; begin it with 00\\t00\\t00\\t00\\t, then the catchments' "
                       "numbers, separated by tabs: " + second_row_fix + " | qorvalen - out.txt\n" + w +
                       ":6: the row holds 3 values, of which only the first 1 was converted: the column count stopped "
                       "at field 1 of the second header row, \"Enns\", which does not begin with a nonzero number; "
                       "give the number of data columns as the fourth argument (qorvalen in.txt out.txt 5 3) or put "
                       "the catchments' numbers in the second header row\n" +
                       w + ": lines with fields that were not converted: 2\n", 0},
    // A long name is quoted cut; standard output shows it whole.
    irregular_case{"LongNameInTheSecondRow", "title\nYY MM DD HH " + std::string(100, 'E') + " Salza\nthird\nfourth\nfifth\n" +
                   rows_in, {},
                   "title\r\nYY\tMM\tDD\tHH\t0.000\r\nthird\r\nfourth\r\nfifth\r\n"
                   "2000\t1\t1\t2\t0.25000\r\n2000\t1\t1\t3\t0.50000\r\n",
                   "1 columns " + std::string(100, 'E') + "\n",
                   w + ":2: the second header row does not begin with four numbers (\"YY\" is no number), so its 1 "
                       "column value was written as 0.000; begin it with 00\\t00\\t00\\t00\\t, then the catchments' "
                       "numbers, separated by tabs: " + second_row_fix + " | qorvalen - out.txt\n" + w +
                       ":6: the row holds 3 values, of which only the first 1 was converted: the column count stopped "
                       "at field 1 of the second header row, \"" + std::string(40, 'E') + "...\", which does not "
                       "begin with a nonzero number; give the number of data columns as the fourth argument "
                       "(qorvalen in.txt out.txt 5 3) or put the catchments' numbers in the second header row\n" +
                       w + ": lines with fields that were not converted: 2\n", 0},

    // A long word where a value stands is cut as it goes on, and never
    // inside a character: "\xc3\xa9" is one.
    irregular_case{"LongWordWhereAValueStands", header_in + rows_in + "2000 1 1 4 " + std::string(60, 'a') + " 5 8\n", {},
                   header_out + rows_out + "2000\t1\t1\t4\r\n", "3 columns \n",
                   w + ":8: cannot read \"" + std::string(40, 'a') + "...\" as a number; the conversion stopped there\n",
                   4},
    // A quote holds 40 characters: one more is cut.
    irregular_case{"WordOneShortOfTheQuoteLimit", header_in + rows_in + "2000 1 1 4 " + std::string(39, 'a') + " 5 8\n",
                   {}, header_out + rows_out + "2000\t1\t1\t4\r\n", "3 columns \n",
                   w + ":8: cannot read \"" + std::string(39, 'a') + "\" as a number; the conversion stopped there\n", 4},
    irregular_case{"WordAtTheQuoteLimit", header_in + rows_in + "2000 1 1 4 " + std::string(40, 'a') + " 5 8\n", {},
                   header_out + rows_out + "2000\t1\t1\t4\r\n", "3 columns \n",
                   w + ":8: cannot read \"" + std::string(40, 'a') + "\" as a number; the conversion stopped there\n", 4},
    irregular_case{"WordOnePastTheQuoteLimit", header_in + rows_in + "2000 1 1 4 " + std::string(41, 'a') + " 5 8\n",
                   {}, header_out + rows_out + "2000\t1\t1\t4\r\n", "3 columns \n",
                   w + ":8: cannot read \"" + std::string(40, 'a') + "...\" as a number; the conversion stopped there\n",
                   4},
    irregular_case{"FieldInPartsAtTheQuoteLimit", header_in + rows_in + "2000 1 1 4 2.5" + std::string(37, 'm') +
                       " 5 8\n", {},
                   header_out + rows_out + "2000\t1\t1\t4\t0.40000\r\n", "3 columns \n",
                   w + ":8: \"2.5" + std::string(37, 'm') + "\" was read in parts, as 2.5, the rest, \"" +
                       std::string(37, 'm') + "\", being no number" + mend_the_field + w + ":8: cannot read \"" +
                       std::string(37, 'm') + "\", the rest of the field \"2.5" + std::string(37, 'm') +
                       "\", as a number; the conversion stopped there\n" + w + ": fields read in parts: 1\n", 4},
    irregular_case{"FieldInPartsOnePastTheQuoteLimit", header_in + rows_in + "2000 1 1 4 2.5" + std::string(38, 'm') +
                       " 5 8\n", {},
                   header_out + rows_out + "2000\t1\t1\t4\t0.40000\r\n", "3 columns \n",
                   w + ":8: \"2.5" + std::string(37, 'm') + "...\" was read in parts, as 2.5, the rest, \"" +
                       std::string(38, 'm') + "\", being no number" + mend_the_field + w + ":8: cannot read \"" +
                       std::string(38, 'm') + "\", the rest of the field \"2.5" + std::string(37, 'm') +
                       "...\", as a number; the conversion stopped there\n" + w + ": fields read in parts: 1\n", 4},
    irregular_case{"LongWordCutBetweenCharacters", header_in + rows_in + "2000 1 1 4 a" + repeated("\xc3\xa9", 30) +
                       " 5 8\n", {},
                   header_out + rows_out + "2000\t1\t1\t4\r\n", "3 columns \n",
                   w + ":8: cannot read \"a" + repeated("\xc3\xa9", 19) +
                       "...\" as a number; the conversion stopped there\n", 4},

    // A field that the reads stop inside of: the row is written as they
    // went, the first such field named with its parts and its fix, and the
    // rest of a field in the last column is no field left over. An ISO date
    // gives three date fields and the next field the hour.
    irregular_case{"IsoDates", header_in + "2003-07-01\t1.25\t0.5\t2\n2003-07-02\t2.5\t1\t0\n", {},
                   header_out + "2003\t-7\t-1\t1\t4.00000\t2.00000\t0.50000\r\n2003\t-7\t-2\t2\t2.00000\t1.00000\t0\r\n",
                   "3 columns \n.",
                   w + ":6: \"2003-07-01\" was read in parts, as 2003, -07 and -01: a number ends at the first "
                       "character that cannot go on with it; the date fields are four numbers, year, month, day and "
                       "hour, apart by white space; to write the dates so, with the hour of their time, or 1 for a "
                       "date alone: " + iso_date_fix + " | qorvalen - out.txt\n" + w + ": fields read in parts: 4\n",
                   4},
    // With its time after a "T", the hour's read stops the data there, at
    // a field that is known.
    irregular_case{"IsoDateWithTime", header_in + "2003-07-01T12:00\t1\t0.5\t2\n", {}, header_out, "3 columns \n",
                   w + ":6: \"2003-07-01T12:00\" was read in parts, as 2003, -07 and -01, the rest, \"T12:00\", being "
                       "no number: a number ends at the first character that cannot go on with it; the date fields "
                       "are four numbers, year, month, day and hour, apart by white space; to write the dates so, "
                       "with the hour of their time, or 1 for a date alone: " + iso_date_fix + " | qorvalen - out.txt\n" +
                       w + ":6: cannot read \"T12:00\", the rest of the field \"2003-07-01T12:00\", as a number; the "
                       "conversion stopped there\n" + w + ": fields read in parts: 1\n", 4},
    irregular_case{"HexadecimalAsTheLastValue", header_in + "2000 1 1 2 4 5 0x10\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t0.25000\t0.20000\t0\r\n" + rows_out, "3 columns \n",
                   w + ":6: \"0x10\" was read in parts, as 0, the rest, \"x10\", dropped with the rest of its line" +
                       mend_the_field + w + ": fields read in parts: 1\n", 4},
    irregular_case{"TwoPointsInTheLastValue", header_in + "2000 1 1 2 4 5 2.5.1\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t0.25000\t0.20000\t0.40000\r\n" + rows_out, "3 columns \n",
                   w + ":6: \"2.5.1\" was read in parts, as 2.5, the rest, \".1\", dropped with the rest of its line" +
                       mend_the_field + w + ": fields read in parts: 1\n", 4},
    irregular_case{"HexadecimalInTheMiddle", header_in + "2000 1 1 2 4 0x10 8\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t0.25000\t0\r\n", "3 columns \n",
                   w + ":6: \"0x10\" was read in parts, as 0, the rest, \"x10\", being no number" + mend_the_field + w +
                       ":6: cannot read \"x10\", the rest of the field \"0x10\", as a number; the conversion stopped "
                       "there\n" + w + ": fields read in parts: 1\n", 4},
    irregular_case{"UnitAfterAValue", header_in + "2000 1 1 2 2.5mm 5 8\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t0.40000\r\n", "3 columns \n",
                   w + ":6: \"2.5mm\" was read in parts, as 2.5, the rest, \"mm\", being no number" + mend_the_field +
                       w + ":6: cannot read \"mm\", the rest of the field \"2.5mm\", as a number; the conversion "
                       "stopped there\n" + w + ": fields read in parts: 1\n", 4},
    // Two numbers in one field move the row's values on by one, so that
    // its last field is no field left over either.
    irregular_case{"TwoNumbersInAField", header_in + "2000 1 1 2 4 1.2.3 8\n2000 1 1 3 4 5-3 8\n" + rows_in, {},
                   header_out + "2000\t1\t1\t2\t0.25000\t0.83333\t3.33333\r\n"
                   "2000\t1\t1\t3\t0.25000\t0.20000\t0\r\n" + rows_out, "3 columns \n",
                   w + ":6: \"1.2.3\" was read in parts, as 1.2 and .3" + mend_the_field + w +
                       ": fields read in parts: 2\n", 4},
    // A field read in part is never kept as read whole: read again the
    // same way each time it comes, by the plain read ("1.5.3") and by the
    // general one (an exponent past 22), it is counted each time.
    irregular_case{"RepeatedFieldsInParts",
                   header_in + "2000 1 1 2 1.5.3 1e30.5\n2000 1 1 3 1.5.3 1e30.5\n2000 1 1 4 1.5.3 1e30.5\n", {},
                   header_out + "2000\t1\t1\t2\t0.66667\t3.33333\t0.00000\r\n2000\t1\t1\t3\t0.66667\t3.33333\t0.00000\r\n"
                                "2000\t1\t1\t4\t0.66667\t3.33333\t0.00000\r\n",
                   "3 columns \n",
                   w + ":6: \"1.5.3\" was read in parts, as 1.5 and .3" + mend_the_field + w +
                       ": fields read in parts: 6\n", 4},
    // A byte 26 right after a number ends the input; the second header
    // row keeps its reading, fields in parts and all.
    irregular_case{"EndOfFileByteAfterANumber", header_in + rows_in + "2000 1 1 4 4 5 8\x1a", {},
                   header_out + rows_out + "2000\t1\t1\t4\t0.25000\t0.20000\t0.12500\r\n", "3 columns \n", "", 0},
    irregular_case{"SecondRowFieldInParts", "title\n00\t00\t00\t00\t101\t102x\t103\nthird\nfourth\nfifth\n" + rows_in,
                   {}, "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t0.000\r\nthird\r\nfourth\r\nfifth\r\n" + rows_out,
                   "3 columns \n", "", 0},
    // A field of blanks in the second header row is named before the
    // guesses that follow from it.
    irregular_case{"BlankFieldInTheSecondRow",
                   "title\n00\t00\t00\t00\t101\t  \t102\nthird\nfourth\nfifth\n" + rows_in + "2000 1 1 4 4 5 8\n", {},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t0.000\r\nfourth\r\nfifth\r\n2000 1 1 2 4 5 8\r\n" +
                       rows_out.substr(rows_out.find('\n') + 1) + "2000\t1\t1\t4\t0.25000\t0.20000\t0.12500\r\n",
                   "3 columns \n",
                   w + ":2: field 2 of the second header row, \"  \", holds blanks alone, so the column count "
                       "counted the word after it again: 3 columns, where 2 fields hold words; give the number of "
                       "data columns as the fourth argument (qorvalen in.txt out.txt 5 2) or take the blanks out of "
                       "the second header row\n" + w + ":6: header row 5 reads as a data row (4 date fields and 3 "
                       "values); if it is one, the header row count (argument 3) is 4\n" + w + ":2: the second "
                       "header row holds only 2 of its 3 values on its line, so it runs onto the next line, the rest "
                       "of which is dropped (an empty field, such as two tabs in a row, does this: missing values must "
                       "be numbers here, such as -9999, which is written as 0)\n" + w +
                       ": rows that ran onto a later line: 1\n", 4},

    irregular_case{"BlankFieldsInTheSecondRow",
                   "title\n00\t00\t00\t00\t101\t \t \t102\nthird\nfourth\nfifth\n2000 1 1 2 4 5\n2000 1 1 3 2 1\n", {},
                   "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\t0.000\t0.000\r\nfourth\r\nfifth\r\n2000 1 1 2 4 5\r\n"
                   "2000\t1\t1\t3\t0.50000\t1.00000\r\n",
                   "4 columns \n",
                   w + ":2: field 2 of the second header row, \" \", holds blanks alone, so the column count "
                       "counted the word after it again: 4 columns, where 2 fields hold words; give the number of "
                       "data columns as the fourth argument (qorvalen in.txt out.txt 5 2) or take the blanks out of "
                       "the second header row\n" + w + ":2: the second header row holds only 2 of its 4 values on "
                       "its line, so it runs onto the next line, the rest of which is dropped (an empty field, such "
                       "as two tabs in a row, does this: missing values must be numbers here, such as -9999, which "
                       "is written as 0)\n" + w + ":7: the input ends inside this row; the conversion stopped there\n" +
                       w + ": rows that ran onto a later line: 1\n", 4},

    // The rest of a row past its values is dropped whole, however long.
    irregular_case{"LongRestOfARow", header_in + "2000 1 1 2 4 5 8" + long_rest + "\n2000 1 1 3 2 1 0\n", {"5", "3"},
                   header_out + rows_out, "3 columns 101\t102\t103\n\n", "", 0}),
    [](const testing::TestParamInfo<irregular_case>& param_info) { return std::string(param_info.param.name); });

// For tests that need several runs, a pipe, or files other than one in.txt and one out.txt, which
// the table of cases above cannot express.
class Irregular : public testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so no test sees another's files. Within one
    // test the files stay from run to run, which the loops below have to allow for by writing
    // their input anew.
    temp_folder folder;
};

// The table would be regular with other line ends. As the columns are counted in the second line,
// there is nothing to convert, and the message has to name the cause rather than only say that a
// line is missing.
TEST_F(Irregular, MacintoshLineEndsAreNamed)
{
    // Carriage returns alone: the whole table is one line, so it has no
    // second line at all.
    std::string table = "title\r00\t00\t00\t00\t101\t102\t103\rthird\rfourth\rfifth\r";
    // Makes the single line some thousands of characters long. The hours run up to 200, which does
    // no harm: the run ends before it reads a date.
    for (int hour = 1; hour <= 200; ++hour)
        table += "2000 1 1 " + std::to_string(hour) + " 4 5 8\r";
    write_file(folder / "in.txt", table);
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    // Neither a column report nor "ready.." follows, since the run ends before the columns are
    // counted.
    EXPECT_EQ(run.out, banner + "error reading input file\n");
    // The backslashes are doubled for C++ alone: the user is shown tr '\r' '\n', ready to be
    // typed.
    EXPECT_EQ(run.err, test_support::as_program_says(
                           "qorvalen: cannot read 'in.txt': the input has only one line, which holds carriage "
                           "returns: classic Macintosh line ends, which tr '\\r' '\\n' converts\n"));
    EXPECT_EQ(run.status, 2);
}

// Runs the command a warning in err gives after lead, up to its line's end,
// with the tool's name the program the tests start.
test_support::tool_run run_hint_command(const std::string& err, const std::string& lead, const fs::path& folder)
{
    const std::size_t start = err.find(lead);
    if (start == std::string::npos)
        return {.status = -1, .out = "", .err = "no hint after \"" + lead + "\" in: " + err};
    std::string command = err.substr(start + lead.size());
    command = command.substr(0, command.find('\n'));
    const std::string tool = "| qorvalen -";
    if (const std::size_t at = command.rfind(tool); at != std::string::npos)
        command.replace(at, tool.size(), "| \"$QORVALEN\" -");
    return run_shell(command, folder);
}

// The command the warning on an ISO date gives writes each date's four
// fields, the hour of its time or 1, for the forms pandas and R write and
// CR LF line ends, and the table it makes converts row for row.
TEST_F(Irregular, IsoDateFixWritesTheFourDateFields)
{
    SKIP_FOR_WINDOWS_PROGRAM("the fix is a PowerShell pipeline there");
    write_file(folder / "in.txt", "title\r\n00\t00\t00\t00\t101\t102\r\nthird\r\nfourth\r\nfifth\r\n"
                                  "2003-07-01\t1.25\t0.5\r\n2003-07-01 12:00\t1.25\t0.5\r\n"
                                  "2003-07-01T13:00:00\t1.25 4\r\n2003 7 1 14 1.25 4\r\n");
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 4);
    const auto fixed = run_hint_command(run.err, "a date alone: ", folder.path());
    EXPECT_EQ(fixed.err, "");
    EXPECT_EQ(fixed.status, 0);
    EXPECT_EQ(read_file(folder / "out.txt"), "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\r\nthird\r\nfourth\r\nfifth\r\n"
                                             "2003\t7\t1\t1\t0.80000\t2.00000\r\n2003\t7\t1\t12\t0.80000\t2.00000\r\n"
                                             "2003\t7\t1\t13\t0.80000\t0.25000\r\n2003\t7\t1\t14\t0.80000\t0.25000\r\n");
}

// An ISO date parted from the values by "," or ";", as a CSV file holds
// it, is named alone, and its fix first parts the fields by tabs.
TEST_F(Irregular, IsoDateFixPartsTheFieldsOfACsvTable)
{
    SKIP_FOR_WINDOWS_PROGRAM("the fix is a PowerShell pipeline there");
    const struct {
        const char* separator;
        const char* date;
        const char* parts; // what the warning says the date was read as
    } cases[] = {
        // separator  date                    parts
        {",",         "2003-07-01",           "as 2003, -07 and -01: "},
        {";",         "2003-07-01",           "as 2003, -07 and -01: "},
        {",",         "2003-07-01T12:00:00",  "as 2003, -07 and -01, the rest, \"T12:00:00\", being no number: "},
        {";",         "2003-07-01T12:00",     "as 2003, -07 and -01, the rest, \"T12:00\", being no number: "},
        // pandas' own form, the time after a blank
        {",",         "2003-07-01 12:00:00",  "as 2003, -07 and -01: "},
        {";",         "2003-07-01 12:00",     "as 2003, -07 and -01: "},
    };
    for (const auto& c : cases) {
        const std::string s = c.separator;
        write_file(folder / "in.txt", "title\r\n00\t00\t00\t00\t101\t102\r\nthird\r\nfourth\r\nfifth\r\n" +
                                          std::string(c.date) + s + "1.25" + s + "0.5\r\n" + c.date + s + "2.5" + s +
                                          "4\r\n");
        const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
        EXPECT_EQ(run.status, 4) << c.date << s;
        const std::string date(c.date);
        EXPECT_EQ(run.err.find(w + ":6: \"" + date.substr(0, date.find(' ')) + "\" was read in parts, " + c.parts), 0u)
            << run.err;
        const auto fixed = run_hint_command(run.err, "a date alone: ", folder.path());
        EXPECT_EQ(fixed.err, "") << c.date << s;
        EXPECT_EQ(fixed.status, 0) << c.date << s;
        const std::string hour = date.find(':') == std::string::npos ? "1" : "12";
        EXPECT_EQ(read_file(folder / "out.txt"),
                  "title\r\nYY\tMM\tDD\tHH\t101.000\t102.000\r\nthird\r\nfourth\r\nfifth\r\n2003\t7\t1\t" + hour +
                      "\t0.80000\t2.00000\r\n2003\t7\t1\t" + hour + "\t0.40000\t0.25000\r\n")
            << c.date << s;
    }
}

// A decimal comma in a table parted by white space is no separator: the
// fix of its ISO dates leaves the commas to their own warning.
TEST_F(Irregular, IsoDateFixLeavesTheDecimalCommasOfATabTable)
{
    for (const char* date : {"2003-07-01", "2003-07-01 12:00"}) {
        write_file(folder / "in.txt", header_in + date + "\t1,25\t0,5\t2\n");
        const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
        EXPECT_NE(run.err.find("a date alone: " + iso_date_fix + " | "), std::string::npos)
            << run.err;
    }
}

// A field read in parts is named whole wherever the ends of the reads'
// blocks fall in it.
TEST_F(Irregular, FieldInPartsIsNamedWholeAtEveryBlockEnd)
{
    for (std::size_t blanks = 0; blanks < 8; ++blanks) {
        write_file(folder / "in.txt", header_in + std::string(blanks, ' ') + "2003-07-01\t1.25\t0.5\t2\n");
        for (const char* block_bytes : {"1", "3", "5", "7"}) {
            const auto run = run_tool({"in.txt", "out.txt"}, folder.path(),
                                      {std::string("QORVALEN_BLOCK_BYTES=") + block_bytes});
            EXPECT_EQ(run.err.find(w + ":6: \"2003-07-01\" was read in parts, as 2003, -07 and -01: "), 0u)
                << blanks << " blanks, blocks of " << block_bytes << ": " << run.err;
        }
    }
}

// The inputs are named in.txt, so it is their first bytes that give them away and not a file
// ending. An out.txt that exists beforehand shows whether the tool opened it for writing before it
// refused the input.
TEST_F(Irregular, ArchivesAreRefusedBeforeTheOutputIsTouched)
{
    // What changes with the format is its name in the message, the bytes it begins with, and the
    // command that writes its files to standard output.
    const struct {
        const char* format;
        std::string first_bytes;
        const char* command;
    } cases[] = {
        // format  first bytes                                   command
        {"zip",    std::string("\x50\x4b\x03\x04", 4),            "unzip -p"},
        {"7z",     std::string("\x37\x7a\xbc\xaf\x27\x1c", 6),    "7z x -so"},
    };
    for (const auto& c : cases) {
        // Only the first bytes are those of an archive. A whole table header follows after a
        // newline, and the tool must not go on to find it. There is no list of files in these
        // bytes either, so the message names none, unlike the one in ZipArchivesNameTheirFiles.
        write_file(folder / "in.txt", c.first_bytes + std::string(3000, '\x01') + "\n" + header_in);
        // Written again for each format, so that each refusal is checked against a file known to
        // hold "kept".
        write_file(folder / "out.txt", "kept");
        // The header row count is given to see it come back: the command in the message has to end
        // in "out.txt 5", or following it would convert with other settings than the user asked
        // for.
        const auto run = run_tool({"in.txt", "out.txt", "5"}, folder.path());
        EXPECT_EQ(run.out, banner) << c.format;
        EXPECT_EQ(run.err, test_support::as_program_says(
                               std::string("qorvalen: cannot read 'in.txt': it is a ") + c.format +
                               " archive, which holds files rather than a table; take the table out of it first: " +
                               c.command + " in.txt | qorvalen - out.txt 5\n"));
        EXPECT_EQ(run.status, 2) << c.format;
        // An output opened before the input was judged would be empty here, and the user would
        // have lost an earlier result to a mistaken input.
        EXPECT_EQ(read_file(folder / "out.txt"), "kept") << c.format;
    }
    // A gzip table from standard input is read as from the file, and a table
    // that merely starts like a bzip2 one is a table.
    write_file(folder / "in.txt", header_in + rows_in);
    // The output gets a new name because out.txt still holds "kept". QORVALEN holds the tool's
    // path, quoted so that blanks in it do not part it.
    auto run = run_shell("gzip -c in.txt | \"$QORVALEN\" - new.txt", folder.path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(folder / "new.txt"), header_out + rows_out);
    // "BZh" and a digit are what a bzip2 stream opens with, but a block or the end of the stream
    // has to follow, and " title" is neither. substr(6) takes off "title\n", six characters, so
    // this line replaces the title and the rest of the table stays as it was.
    write_file(folder / "in.txt", "BZh9 title\n" + header_in.substr(6) + rows_in);
    EXPECT_EQ(run_tool({"in.txt", "out.txt"}, folder.path()).status, 0);
}

// The little-endian bytes of a number.
std::string little_endian(std::uint32_t value, int bytes)
{
    std::string text;
    // Lowest byte first: 300 is 0x012c, so two bytes give 2c 01. At most four bytes may be asked
    // for, as a shift by 32 is undefined for a 32-bit number, and whatever does not fit in the
    // bytes asked for is dropped.
    for (int at = 0; at < bytes; ++at)
        text += static_cast<char>(value >> (8 * at) & 0xff);
    return text;
}

// The CRC-32 of bytes, as zip archives check their files.
std::uint32_t crc32(const std::string& bytes)
{
    // Begins with all bits set, and the result is inverted at the end. No bytes at all therefore
    // give 0, which is what the folder "d/" gets in the archive below.
    std::uint32_t crc = 0xffffffff;
    for (const char c : bytes) {
        // Without the cast a byte of 0x80 or more would be negative where char is signed, and
        // would flip the upper 24 bits too.
        crc ^= static_cast<unsigned char>(c);
        // One round for each bit, lowest first, which is why the register moves to the right and
        // the polynomial is the bit-reversed one. A table of 256 entries would be quicker, but
        // these archives hold a few hundred bytes.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    return ~crc;
}

// An extra field of a zip header: a block of an ID no reader knows, of size
// bytes in all (at least 4).
std::string extra_field(std::size_t size)
{
    return little_endian(0xcafe, 2) + little_endian(static_cast<std::uint32_t>(size - 4), 2) +
           std::string(size - 4, 'e');
}

// A zip archive of the files given, stored as they are: a local header and
// the bytes of each, then the central directory and the record that ends it.
// With extra_bytes, each local header carries an extra field of that size,
// and each directory entry a larger one and a comment, as archivers add
// times and owners.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& files, std::size_t extra_bytes = 0)
{
    const std::string local_extra = extra_bytes == 0 ? "" : extra_field(extra_bytes);
    const std::string central_extra = extra_bytes == 0 ? "" : extra_field(extra_bytes + 5);
    const std::string comment = extra_bytes == 0 ? "" : "a comment";
    std::string archive;
    std::string directory;
    for (const auto& [name, bytes] : files) {
        const std::string sizes = little_endian(crc32(bytes), 4) +
                                  little_endian(static_cast<std::uint32_t>(bytes.size()), 4) +
                                  little_endian(static_cast<std::uint32_t>(bytes.size()), 4);
        const std::string name_size = little_endian(static_cast<std::uint32_t>(name.size()), 2);
        directory += "PK\x01\x02" + little_endian(20, 2) + little_endian(10, 2) + std::string(8, '\0') + sizes +
                     name_size + little_endian(static_cast<std::uint32_t>(central_extra.size()), 2) +
                     little_endian(static_cast<std::uint32_t>(comment.size()), 2) + std::string(4, '\0') +
                     little_endian(0, 4) + little_endian(static_cast<std::uint32_t>(archive.size()), 4) + name +
                     central_extra + comment;
        archive += "PK\x03\x04" + little_endian(10, 2) + std::string(8, '\0') + sizes + name_size +
                   little_endian(static_cast<std::uint32_t>(local_extra.size()), 2) + name + local_extra + bytes;
    }
    const std::string count = little_endian(static_cast<std::uint32_t>(files.size()), 2);
    return archive + directory + "PK\x05\x06" + std::string(4, '\0') + count + count +
           little_endian(static_cast<std::uint32_t>(directory.size()), 4) +
           little_endian(static_cast<std::uint32_t>(archive.size()), 4) + little_endian(0, 2);
}

// The files f1.txt to fN.txt, each a header alone, after a.txt, the table.
std::vector<std::pair<std::string, std::string>> numbered_files(int count)
{
    std::vector<std::pair<std::string, std::string>> files = {{"a.txt", header_in + rows_in}};
    for (int file = 1; file <= count; ++file)
        files.emplace_back(std::string("f").append(std::to_string(file)).append(".txt"), header_in);
    return files;
}

// The names of a.txt and f1.txt to fN.txt, as a refusal lists them.
std::string numbered_names(int count)
{
    std::string names = "a.txt";
    for (int file = 1; file <= count; ++file)
        names.append(", f").append(std::to_string(file)).append(".txt");
    return names;
}

// A zip archive given by name is refused naming its files (its folders
// left out, its first 20 files at most) and the command that takes out the
// first, whose table then converts.
TEST_F(Irregular, ZipArchivesNameTheirFiles)
{
    const std::vector<std::pair<std::string, std::string>> three = {
        {"a.txt", header_in + rows_in}, {"d/", ""}, {"b c.txt", header_in}};
    const struct {
        const char* name;
        std::string archive;
        std::string files; // what the refusal says the archive holds
    } cases[] = {
        {"stored", stored_zip(three), "2 files: a.txt, b c.txt"},
        {"with extra fields", stored_zip(three, 9), "2 files: a.txt, b c.txt"},
        {"19 files", stored_zip(numbered_files(18), 4), "19 files: " + numbered_names(18)},
        {"20 files", stored_zip(numbered_files(19), 4), "at least 20 files: " + numbered_names(19)},
        {"21 files", stored_zip(numbered_files(20)), "at least 20 files: " + numbered_names(19)},
    };
    for (const auto& c : cases) {
        write_file(folder / "c2.zip", c.archive);
        write_file(folder / "out.txt", "kept");
        const auto run = run_tool({"c2.zip", "out.txt"}, folder.path());
        EXPECT_EQ(run.out, banner) << c.name;
        EXPECT_EQ(run.err, test_support::as_program_says(
                               "qorvalen: cannot read 'c2.zip': it is a zip archive, which holds " + c.files +
                               "; take one table out of it at a time: unzip -p c2.zip a.txt | qorvalen - out.txt\n"))
            << c.name;
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(read_file(folder / "out.txt"), "kept") << c.name;
        if (test_support::testing_windows_program() || run_shell("unzip -v", folder.path()).status != 0)
            continue;
        const auto taken = run_shell("unzip -p c2.zip a.txt | \"$QORVALEN\" - out.txt", folder.path());
        EXPECT_EQ(taken.status, 0) << c.name << taken.err;
        EXPECT_EQ(read_file(folder / "out.txt"), header_out + rows_out) << c.name;
    }
}

// A tar archive, as it is or compressed, is refused naming its files and
// the tar command that takes out the first, whose table then converts;
// through a pipe its files cannot be told, and the command names one as
// MEMBER.
TEST_F(Irregular, TarArchivesNameTheirFiles)
{
    write_file(folder / "a.txt", header_in + rows_in);
    write_file(folder / "b c.txt", header_in);
    const struct {
        const char* format;     // the compression, as --version names it; empty for none
        const char* archive;
        const char* create;     // the tar command that writes it, of the files named after it
        const char* extract;    // the tar command that writes one of its files
    } cases[] = {
        // format  archive       create                    extract
        {"",       "c.tar",      "tar -cf c.tar",          "tar -xOf"},
        {"gzip",   "c.tar.gz",   "tar -czf c.tar.gz",      "tar -xOzf"},
        {"bzip2",  "c.tar.bz2",  "tar -cjf c.tar.bz2",     "tar -xOjf"},
        {"xz",     "c.tar.xz",   "tar -cJf c.tar.xz",      "tar -xOJf"},
        {"zstd",   "c.tar.zst",  "tar --zstd -cf c.tar.zst", "tar --zstd -xOf"},
    };
    for (const auto& c : cases) {
        const std::string format = c.format;
        if (!format.empty() && test_support::compressed_formats_read().find(format) == std::string::npos)
            continue; // refused as compressed in a format this build does not read
        if (run_shell(std::string(c.create) + " a.txt 'b c.txt'", folder.path()).status != 0) {
            ADD_FAILURE() << "the fixture's archiver is missing here: " << c.create << " failed";
            continue;
        }
        const std::string archive = "a tar archive" + (format.empty() ? "" : " compressed with " + format);
        write_file(folder / "out.txt", "kept");
        const auto run = run_tool({c.archive, "out.txt"}, folder.path());
        EXPECT_EQ(run.out, banner) << c.archive;
        EXPECT_EQ(run.err, test_support::as_program_says(
                               std::string("qorvalen: cannot read '") + c.archive + "': it is " + archive +
                               ", which holds 2 files: a.txt, b c.txt; take one table out of it at a time: " +
                               c.extract + " " + c.archive + " a.txt | qorvalen - out.txt\n"));
        EXPECT_EQ(run.status, 2) << c.archive;
        EXPECT_EQ(read_file(folder / "out.txt"), "kept") << c.archive;
        const auto piped = test_support::run_piped(c.archive, {"-", "out.txt"}, folder.path());
        EXPECT_EQ(piped.err, test_support::as_program_says(
                                 "qorvalen: cannot read '(standard input)': it is " + archive +
                                 ", which holds files rather than a table; take one table out of it at a time, named "
                                 "in place of MEMBER: ... | " + c.extract + " - MEMBER | qorvalen - out.txt\n"));
        EXPECT_EQ(piped.status, 2) << c.archive;
        if (test_support::testing_windows_program())
            continue;
        for (const std::string& command : {std::string(c.extract) + " " + c.archive + " a.txt",
                                           "cat " + std::string(c.archive) + " | " + c.extract + " - a.txt"}) {
            write_file(folder / "out.txt", "kept");
            const auto taken = run_shell(command + " | \"$QORVALEN\" - out.txt", folder.path());
            EXPECT_EQ(taken.status, 0) << command << taken.err;
            EXPECT_EQ(read_file(folder / "out.txt"), header_out + rows_out) << command;
        }
    }
}

// Long names, as GNU tar and pax headers give them, are named whole, and
// the names are cut after 20, as a zip's are.
TEST_F(Irregular, TarArchivesNameLongNamesAndTheFirst20Files)
{
    SKIP_FOR_WINDOWS_PROGRAM("the fixture's file names are made by a POSIX shell");
    const std::string long_name = std::string(120, 'x') + ".txt";
    std::string files = long_name;
    std::string named = long_name;
    write_file(folder / long_name, header_in + rows_in);
    for (int file = 1; file <= 20; ++file) {
        const std::string name = std::string("f").append(std::to_string(file)).append(".txt");
        write_file(folder / name, header_in);
        files += " " + name;
        if (file < 20)
            named += ", " + name;
    }
    for (const char* format : {"gnu", "pax"}) {
        ASSERT_EQ(run_shell(std::string("tar --format=") + format + " -cf c.tar " + files, folder.path()).status, 0)
            << format;
        const auto run = run_tool({"c.tar", "out.txt"}, folder.path());
        EXPECT_EQ(run.err, "qorvalen: cannot read 'c.tar': it is a tar archive, which holds at least 20 files: " +
                               named + "; take one table out of it at a time: tar -xOf c.tar " + long_name +
                               " | qorvalen - out.txt\n")
            << format;
        EXPECT_EQ(run.status, 2) << format;
    }
}

// From a pipe, where unzip reads nothing, funzip takes out the first file;
// a 7z archive cannot be read from a pipe at all.
TEST_F(Irregular, ArchivesFromAPipeGetCommandsThatReadAPipe)
{
    // The second file has header rows and no data. As funzip takes out the first file alone, the
    // output at the end of the test has to be that of a.txt.
    write_file(folder / "c2.zip", stored_zip({{"a.txt", header_in + rows_in}, {"b.txt", header_in}}));
    // The length is given because the eight bytes hold a zero: without it the string would end
    // there, after six of them. The text behind them makes no archive, and need not, since the
    // tool refuses the input by how it begins.
    write_file(folder / "c.7z", std::string("7z\xbc\xaf\x27\x1c\0\4", 8) + "not a real archive\n");
    // The zip archive is a whole one, yet its files are not named as they are when it is given by
    // its path: a pipe cannot be read from its end, where the directory stands.
    const auto zip = test_support::run_piped("c2.zip", {"-", "out.txt"}, folder.path());
    EXPECT_EQ(zip.status, 2);
    EXPECT_EQ(zip.err, test_support::as_program_says(
                           "qorvalen: cannot read '(standard input)': it is a zip archive, which holds files rather "
                           "than a table; take the table out of it first: ... | funzip | qorvalen - out.txt\n"));
    const auto seven = test_support::run_piped("c.7z", {"-", "out.txt"}, folder.path());
    EXPECT_EQ(seven.status, 2);
    // FILE is part of the message, a name for the user to replace. The advice has two steps
    // because 7z needs a file it can move about in.
    EXPECT_EQ(seven.err, test_support::as_program_says(
                             "qorvalen: cannot read '(standard input)': it is a 7z archive, which holds files rather "
                             "than a table; it cannot be read from a pipe: save it to a file, FILE, and take the table "
                             "out of it first: 7z x -so FILE | qorvalen - out.txt\n"));
    // Only funzip is looked for: nothing here runs 7z, whose archive could not be unpacked anyway.
    if (test_support::testing_windows_program() || run_shell("command -v funzip", folder.path()).status != 0)
        return;
    // cat stands for the "..." of the message, which is whatever command feeds the pipe.
    const auto taken = run_shell("cat c2.zip | funzip | \"$QORVALEN\" - out.txt", folder.path());
    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(read_file(folder / "out.txt"), header_out + rows_out);
}

TEST_F(Irregular, OpenFailuresSayWhy)
{
    const struct {
        const char* name;
        std::string input;                   // the bytes of in.txt
        std::vector<std::string> arguments;
        std::string out;                     // after the banner
        std::string err;
        int status;
    } cases[] = {
        {"MissingInput", "", {"missing.txt", "out.txt"}, "error opening filemissing.txt\n",
         "qorvalen: cannot open 'missing.txt': No such file or directory\n", 2},
        {"InputFolder", "", {".", "out.txt"}, "error opening file.\n", "qorvalen: cannot open '.': Is a directory\n", 2},
        {"OutputInAMissingFolder", header_in, {"in.txt", "nodir/out.txt"}, "error opeinng file nodir/out.txt\n",
         "qorvalen: cannot open 'nodir/out.txt': the folder 'nodir' does not exist; make it first: " +
             test_support::shell_text("mkdir -p nodir", "mkdir nodir") + "\n", 3},
        {"OutputInMissingFolders", header_in, {"in.txt", "no dir/sub/out.txt"},
         "error opeinng file no dir/sub/out.txt\n",
         "qorvalen: cannot open 'no dir/sub/out.txt': the folder 'no dir/sub' does not exist; make it first: " +
             test_support::shell_text("mkdir -p 'no dir/sub'", "mkdir \"no dir\\sub\"") + "\n", 3},
        // A file where the folder should be is not a missing folder.
        {"OutputBelowAFile", header_in, {"in.txt", "in.txt/out.txt"}, "error opeinng file in.txt/out.txt\n",
         test_support::shell_text("qorvalen: cannot open 'in.txt/out.txt': Not a directory\n",
                                  "qorvalen: cannot open 'in.txt/out.txt': No such file or directory\n"), 3},
        {"EmptyInput", "", {"in.txt", "out.txt"}, "error reading input file\n",
         "qorvalen: cannot read 'in.txt': the input is empty\n", 2},
        {"OneLine", "title\n", {"in.txt", "out.txt"}, "error reading input file\n",
         "qorvalen: cannot read 'in.txt': the input has only one line\n", 2},
        {"ShortSecondLine", "title\nYY\tMM\tDD\tHH\n", {"in.txt", "out.txt"}, "error reading input file\n",
         "qorvalen: cannot read 'in.txt': its second line has 12 characters, and the columns begin after the "
         "first 12\n", 2},
        {"EmptySecondLine", "title\n\n", {"in.txt", "out.txt"}, "error reading input file\n",
         "qorvalen: cannot read 'in.txt': its second line has 1 character, and the columns begin after the "
         "first 12\n", 2},
    };
    for (const auto& c : cases) {
        write_file(folder / "in.txt", c.input);
        const auto run = run_tool(c.arguments, folder.path());
        EXPECT_EQ(run.out, banner + c.out) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name;
    }
}

// A folder that is a symbolic link to one that does not exist, as a link to
// a disk not mounted is, cannot be made by mkdir: the link is named, and
// where it leads.
TEST_F(Irregular, OutputInAFolderLinkedToNowhereNamesTheLink)
{
    SKIP_FOR_WINDOWS_PROGRAM("the fixture's symbolic link");
    write_file(folder / "in.txt", header_in + rows_in);
    fs::create_directory_symlink("gone/data", folder / "data");
    const auto run = run_tool({"in.txt", "data/out.txt"}, folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "qorvalen: cannot open 'data/out.txt': the folder 'data' is a symbolic link to "
                       "'./gone/data', which does not exist\n");
}

// The command the hint on the tool's own output gives, run as printed,
// makes the table that converts back to the first one.
TEST_F(Irregular, SecondRowFixReadsTheOwnOutputBack)
{
    SKIP_FOR_WINDOWS_PROGRAM("the hint's command is for a POSIX shell");
    write_file(folder / "in.txt", header_out + rows_out);
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    const auto fixed = run_hint_command(run.err, "separated by tabs: ", folder.path());
    EXPECT_EQ(fixed.err, "");
    EXPECT_EQ(fixed.status, 0);
    EXPECT_EQ(read_file(folder / "out.txt"), header_out + "2000\t1\t1\t2\t4.00000\t5.00000\t8.00000\r\n"
                                                          "2000\t1\t1\t3\t2.00000\t1.00000\t0\r\n");
}

// A file or folder whose name begins with '-' is named in a hint's command
// as ./NAME, which the command cannot take for one of its options: each
// command, run as printed, then does its work.
TEST_F(Irregular, HintCommandsTakeNamesThatBeginWithADash)
{
    SKIP_FOR_WINDOWS_PROGRAM("the hints' commands are for a POSIX shell");
    std::string wide_text;
    for (const char c : header_in + rows_in)
        wide_text.append(1, c).append(1, '\0');
    const struct {
        const char* name;
        std::string input;                   // the bytes of -in.txt
        std::string archive;                 // the archive that -in.txt is put in, or empty
        std::string archiving;               // the command that puts it there
        std::string output;                  // the output argument
        int status;
        std::string command;                 // the hint's command, as printed
        std::string fixed;                   // the output once it has run
    } cases[] = {
        {"DecimalComma", header_in + "2000 1 1 2 4,5 5 8\n", "", "", "out.txt", 4,
         "sed 's/\\([0-9]\\),\\([0-9]\\)/\\1.\\2/g' ./-in.txt | qorvalen - out.txt",
         header_out + "2000\t1\t1\t2\t0.22222\t0.20000\t0.12500\r\n"},
        {"WideText", wide_text, "", "", "out.txt", 2, "iconv -f UTF-16LE -t UTF-8 ./-in.txt | qorvalen - out.txt",
         header_out + rows_out},
        // The folder made, the tool writes the table there.
        {"MissingFolder", header_in + rows_in, "", "", "-new/out.txt", 3, "mkdir -p ./-new", header_out + rows_out},
        // A file of an archive is named after "--".
        {"TarMember", header_in + rows_in, "in.tar", "tar cf in.tar -- -in.txt", "out.txt", 2,
         "tar -xOf in.tar -- -in.txt | qorvalen - out.txt", header_out + rows_out},
        {"ZipMember", header_in + rows_in, "in.zip", "zip -q in.zip -- -in.txt", "out.txt", 2,
         "unzip -p in.zip -- -in.txt | qorvalen - out.txt", header_out + rows_out},
    };
    for (const auto& c : cases) {
        write_file(folder / "-in.txt", c.input);
        if (!c.archive.empty() && run_shell(c.archiving, folder.path()).status != 0) {
            ADD_FAILURE() << c.name << ": " << c.archiving << " failed";
            continue;
        }
        const auto run = run_tool({c.archive.empty() ? "-in.txt" : c.archive, c.output}, folder.path());
        EXPECT_EQ(run.status, c.status) << c.name;
        // The warning that the output's name begins with '-' comes first.
        const std::string err = run.err.substr(c.output.starts_with('-') ? run.err.find('\n') + 1 : 0);
        const std::string line = err.substr(0, err.find('\n'));
        const std::string command = line.substr(line.rfind(": ") + 2);
        EXPECT_EQ(command, c.command) << c.name << ": " << run.err;
        const std::string tool = "| qorvalen -";
        std::string runnable = command;
        if (const std::size_t at = runnable.find(tool); at != std::string::npos)
            runnable.replace(at, tool.size(), "| \"$QORVALEN\" -");
        const auto fixed = run_shell(runnable, folder.path());
        EXPECT_EQ(fixed.status, 0) << c.name << ": " << fixed.err;
        if (c.status == 3) {
            EXPECT_EQ(run_tool({"-in.txt", c.output}, folder.path()).status, 0) << c.name;
        }
        EXPECT_EQ(read_file(folder / c.output), c.fixed) << c.name;
    }
}

// The table is converted in full and only the report is lost. That has its own status, 5, so that
// a script does not take the run for one that went well, and the output file stays whole.
TEST_F(Irregular, LostReportIsAWriteError)
{
    SKIP_FOR_WINDOWS_PROGRAM("/dev/full");
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    write_file(folder / "in.txt", header_in + rows_in);
    // Standard output alone goes to the device. Standard error is still collected, and the reason
    // has to arrive there.
    const auto run = run_shell("\"$QORVALEN\" in.txt out.txt >/dev/full", folder.path());
    EXPECT_EQ(run.err, "qorvalen: cannot write the report to standard output: No space left on device\n");
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(read_file(folder / "out.txt"), header_out + rows_out);
}

// Warnings must not grow with the table: a kind of mistake is told in full at its first line and
// afterwards only counted.
TEST_F(Irregular, AMillionIrregularRowsWriteAFewLines)
{
    // Blanks in the second row, as in BlankSeparatedSecondRow, so one column is counted and a row
    // with more values than that has some left over.
    std::string table = "title\n00 00 00 00 101 102 103\nthird\nfourth\nfifth\n";
    // Each round adds two rows, 200000 in all. The first of a pair has three values for the one
    // column and is counted; the second has just the one value, "2", and is regular. The total is
    // therefore 100000, which shows that rows are judged one by one.
    for (int row = 0; row < 100'000; ++row)
        table += "2000 1 1 2 4 5 8\n2000 1 1 3 2\n";
    write_file(folder / "in.txt", table);
    const auto run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.err, test_support::as_program_says(w + ":6: the row holds 3 values, of which only the first 1 was converted: the second "
                           "header row holds only 1 tab-separated column field past its date heading: the fields past it "
                           "are counted by tabs, not blanks; give the number of data columns as the fourth argument "
                           "(qorvalen in.txt out.txt 5 3) or begin the row with 00\\t00\\t00\\t00\\t and part the "
                           "catchments' numbers by tabs: " + second_row_fix + " | qorvalen - out.txt\n" +
                           w + ": lines with fields that were not converted: 100000\n"));
    // Every row still gives a row of output, so leaving out two columns is a warning and no
    // failure, however often it happens.
    EXPECT_EQ(run.status, 0);
}

} // namespace
