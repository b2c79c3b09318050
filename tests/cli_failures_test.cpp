// Runs the built tool on every kind of failed run and checks every facet of
// each: the exit status, standard output, standard error, that the input
// and an earlier output are whole, that a missing output is not created,
// and that no new file is left behind.

#include "support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::banner;
using test_support::old_output;
using test_support::read_file;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::usage;
using test_support::write_file;

const std::string table = "title\n00\t00\t00\t00\t101\t102\t103\nthird\nfourth\nfifth\n2000 1 1 2 4 2 1\n";

// The table in a wide encoding: each byte widened to width bytes, with the
// zeros after it (little endian) or before it.
std::string widened(const std::string& text, std::size_t width, bool little_endian)
{
    // Widening "t" (hex 74) to 2 bytes gives 74 00 in little endian and 00 74 in big endian; a
    // width of 4 puts three zeros on that side instead of one. This is a true encoding for ASCII
    // text alone, which the table is. No byte order mark is added, so a case that wants one puts
    // it in front. The width must be at least 1, because width - 1 is unsigned and would wrap
    // round at 0.
    std::string wide;
    for (const char c : text) {
        if (!little_endian)
            wide.append(width - 1, '\0');
        wide += c;
        if (little_endian)
            wide.append(width - 1, '\0');
    }
    return wide;
}

// One failing run. The test adds the two states of out.txt itself, so a case describes what must
// hold in both and its expected texts cannot depend on whether an output was already there.
struct failure_case {
    const char* name;
    // May contain zero bytes. A literal with zeros in it needs its length passed to std::string,
    // as in the four-byte prefixes below, since a conversion from a bare literal stops at the
    // first zero.
    std::string input; // the bytes of in.txt
    // Handed to the tool unchanged, the paths included, so a case can leave out a path, pass an
    // empty one or name one of the links the test sets up.
    std::vector<std::string> arguments;
    // In the cases below, 1 goes with missing or refused arguments, 2 with an input that cannot be
    // used and 3 with an output that cannot be written.
    int status;
    std::string out; // after the banner
    // The whole of standard error, warnings included, compared for equality after as_program_says;
    // a further line printed by the tool fails the case.
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// failure_case. Without it a failure would show the raw bytes of the struct.
void PrintTo(const failure_case& c, std::ostream* os)
{
    *os << c.name;
}

class Failures : public testing::TestWithParam<failure_case> {
protected:
    // GoogleTest builds a new fixture for each case, so cases share no files; the two runs inside
    // one case do share this folder.
    temp_folder folder;
};

TEST_P(Failures, LeaveEveryFileAsItWas)
{
    const failure_case& c = GetParam();
    // The choice goes by the case's name, so a new case about circular links must have one of
    // these two words in its name to be covered by the skip.
    if (std::string(c.name).find("LinkLoop") != std::string::npos ||
        std::string(c.name).find("LinkToItself") != std::string::npos)
        SKIP_FOR_WINDOWS_PROGRAM("symbolic links that run in a circle");
    fs::create_directory(folder / "folder");
    // Has to exist for sub/../in.txt to lead back to the input, since the system looks up sub
    // before it takes the step upwards.
    fs::create_directory(folder / "sub");
    write_file(folder / "in.txt", c.input);
    // A hard link needs an existing file, so in.txt is written first. Both names then stand for
    // the same file, and bytes written through one show under the other.
    fs::create_hard_link(folder / "in.txt", folder / "hard.txt");
    // The target is stored as given and looked up from the link's own folder, so it is the bare
    // name and not a path joined to the folder.
    fs::create_symlink("in.txt", folder / "soft.txt");
    // A symbolic link may point to a name that does not exist yet, which lets loop_a be made
    // before loop_b closes the circle.
    fs::create_symlink("loop_b", folder / "loop_a");
    fs::create_symlink("loop_a", folder / "loop_b");
    fs::create_symlink("loop_self", folder / "loop_self");
    // Both runs use the same in.txt, which is not written again in between, so damage done by the
    // first run also shows in the second.
    for (const bool earlier_output : {true, false}) {
        if (earlier_output)
            write_file(folder / "out.txt", old_output);
        else
            fs::remove(folder / "out.txt");
        const auto run = run_tool(c.arguments, folder.path());
        const std::string when = earlier_output ? "with an earlier output" : "without an output";
        EXPECT_EQ(run.status, c.status) << when;
        EXPECT_EQ(run.out, banner + c.out) << when;
        EXPECT_EQ(run.err, test_support::as_program_says(c.err)) << when;
        // The bytes are compared in the cases that give in.txt as the output too, directly or
        // through a link. A write through soft.txt or hard.txt would land in this file.
        EXPECT_EQ(read_file(folder / "in.txt"), c.input) << when;
        // Checked even where the case names another output or none at all: out.txt must neither
        // change nor appear.
        if (earlier_output)
            EXPECT_EQ(read_file(folder / "out.txt"), old_output);
        else
            EXPECT_FALSE(fs::exists(folder / "out.txt"));
        EXPECT_TRUE(test_support::leftovers(folder.path()).empty()) << when;
        // read_symlink returns the stored target without following it, so it works on links that
        // run in a circle. If the tool had put a regular file in a link's place, the call would
        // throw and fail the test.
        EXPECT_EQ(fs::read_symlink(folder / "loop_a"), "loop_b");
        EXPECT_EQ(fs::read_symlink(folder / "loop_b"), "loop_a");
        EXPECT_EQ(fs::read_symlink(folder / "loop_self"), "loop_self");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Failures, testing::Values(
    // name                 input  arguments                          status  standard output, then error
    failure_case{"NoArguments", table, {}, 1, usage,
                 "qorvalen: the runoff table to read and the inverse runoff table to write are missing; "
                 "qorvalen --help says more\n"},
    failure_case{"OneArgument", table, {"in.txt"}, 1, usage,
                 "qorvalen: the inverse runoff table to write is missing; qorvalen --help says more\n"},
    failure_case{"TooManyColumns", table, {"in.txt", "out.txt", "0", "1000001"}, 1,
                 "0 header rows..\n\nerror: 1000001 data columns are more than the 1000000 this tool takes\n",
                 "qorvalen: argument 4 asks for 1000001 data columns; a table holds at most 1000000\n"},
    failure_case{"ColumnsBeyond32Bits", table, {"in.txt", "out.txt", "5", "99999999999"}, 1,
                 "error: 2147483647 data columns are more than the 1000000 this tool takes\n",
                 "qorvalen: warning: argument 4, the number of data columns, is \"99999999999\", which is out of "
                 "range; it was read as 2147483647\n"
                 "qorvalen: argument 4 asks for 2147483647 data columns; a table holds at most 1000000\n"},
    failure_case{"MissingInput", table, {"missing.txt", "out.txt"}, 2, "error opening filemissing.txt\n",
                 "qorvalen: cannot open 'missing.txt': No such file or directory\n"},
    failure_case{"InputIsAFolder", table, {"folder", "out.txt"}, 2, "error opening filefolder\n",
                 "qorvalen: cannot open 'folder': Is a directory\n"},
    // A gzip file's first bytes, then a table: damaged data.
    failure_case{"DamagedGzipInput", std::string("\x1f\x8b\x08\x00", 4) + table, {"in.txt", "out.txt"}, 2,
                 "error reading input file\n", "qorvalen: cannot read 'in.txt': invalid stored block lengths\n"},
    failure_case{"ZipArchive", std::string("PK\x03\x04", 4) + table, {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it is a zip archive, which holds files rather than a table; take "
                 "the table out of it first: unzip -p in.txt | qorvalen - out.txt\n"},
    // Text as some editors save it, named as its first bytes show it.
    failure_case{"Utf16WithAMark", "\xff\xfe" + widened(table, 2, true), {"in.txt", "out.txt", "5"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it is UTF-16 text, not the bytes of a table; convert it first: "
                 "iconv -f UTF-16 -t UTF-8 in.txt | qorvalen - out.txt 5\n"},
    failure_case{"Utf16LittleEndian", widened(table, 2, true), {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it is UTF-16LE text, not the bytes of a table; convert it first: "
                 "iconv -f UTF-16LE -t UTF-8 in.txt | qorvalen - out.txt\n"},
    failure_case{"Utf16BigEndian", widened(table, 2, false), {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it is UTF-16BE text, not the bytes of a table; convert it first: "
                 "iconv -f UTF-16BE -t UTF-8 in.txt | qorvalen - out.txt\n"},
    failure_case{"Utf32LittleEndian", widened(table, 4, true), {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it is UTF-32LE text, not the bytes of a table; convert it first: "
                 "iconv -f UTF-32LE -t UTF-8 in.txt | qorvalen - out.txt\n"},
    failure_case{"Utf32BigEndianWithAMark", std::string("\0\0\xfe\xff", 4) + widened(table, 4, false),
                 {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it is UTF-32BE text, not the bytes of a table; convert it first: "
                 "iconv -f UTF-32BE -t UTF-8 in.txt | qorvalen - out.txt\n"},
    // NUL bytes first, as /dev/zero and disk images begin: binary data,
    // whatever follows, and no wide text.
    failure_case{"NulBytes", std::string(4096, '\0'), {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it begins with NUL bytes: it is binary data (such as a disk "
                 "image), not the text of a table\n"},
    failure_case{"NulBytesThenATable", std::string(512, '\0') + table, {"in.txt", "out.txt"}, 2, "",
                 "qorvalen: cannot read 'in.txt': it begins with NUL bytes: it is binary data (such as a disk "
                 "image), not the text of a table\n"},
    failure_case{"EmptyInput", "", {"in.txt", "out.txt"}, 2, "error reading input file\n",
                 "qorvalen: cannot read 'in.txt': the input is empty\n"},
    failure_case{"OneLine", "title\n", {"in.txt", "out.txt"}, 2, "error reading input file\n",
                 "qorvalen: cannot read 'in.txt': the input has only one line\n"},
    failure_case{"OneLineWithoutItsEnd", "title", {"in.txt", "out.txt"}, 2, "error reading input file\n",
                 "qorvalen: cannot read 'in.txt': the input has only one line\n"},
    // 12 characters with the line end, LF or CR LF, are too few.
    failure_case{"ShortSecondLine", "title\nYY\tMM\tDD\tHH\n", {"in.txt", "out.txt"}, 2, "error reading input file\n",
                 "qorvalen: cannot read 'in.txt': its second line has 12 characters, and the columns begin after "
                 "the first 12\n"},
    failure_case{"ShortCrLfSecondLine", "title\r\nYY\tMM\tDD\tHH\r\n1 1 1 1 1 1\r\n", {"in.txt", "out.txt"}, 2,
                 "error reading input file\n",
                 "qorvalen: cannot read 'in.txt': its second line has 12 characters, and the columns begin after "
                 "the first 12\n"},
    failure_case{"Byte26InTheSecondLine", "t\nYY\tMM\tDD\t\x1aHH\t1\n", {"in.txt", "out.txt"}, 2,
                 "error reading input file\n",
                 "qorvalen: cannot read 'in.txt': its second line has 9 characters, and the columns begin after "
                 "the first 12\n"},
    failure_case{"OutputFolderMissing", table, {"in.txt", "nowhere/out.txt"}, 3, "error opeinng file nowhere/out.txt\n",
                 "qorvalen: cannot open 'nowhere/out.txt': the folder 'nowhere' does not exist; make it first: " +
                     test_support::shell_text("mkdir -p nowhere", "mkdir nowhere") + "\n"},
    // One byte past the 255 a folder takes: refused before the table is
    // read, not after it is converted.
    failure_case{"OutputNameTooLong", table, {"in.txt", std::string(256, 'x')}, 3,
                 "error opeinng file " + std::string(256, 'x') + "\n",
                 "qorvalen: cannot open '" + std::string(256, 'x') + "': File name too long\n"},
    failure_case{"OutputIsAFolder", table, {"in.txt", "folder"}, 3, "error opeinng file folder\n",
                 "qorvalen: cannot open 'folder': Is a directory\n"},
    failure_case{"OutputNameEmpty", table, {"in.txt", ""}, 3, "error opeinng file \n",
                 "qorvalen: cannot open '': No such file or directory\n"},
    // Links that run in a circle name no file: they are left as they are.
    failure_case{"OutputIsALinkLoop", table, {"in.txt", "loop_a"}, 3, "error opeinng file loop_a\n",
                 "qorvalen: cannot open 'loop_a': Too many levels of symbolic links\n"},
    failure_case{"OutputIsALinkToItself", table, {"in.txt", "loop_self"}, 3, "error opeinng file loop_self\n",
                 "qorvalen: cannot open 'loop_self': Too many levels of symbolic links\n"},
    failure_case{"OutputIsTheInput", table, {"in.txt", "in.txt"}, 3,
                 "error: output file in.txt is the input file; nothing was written\n",
                 "qorvalen: cannot write 'in.txt': it is the input file\n"},
    failure_case{"OutputIsTheInputSpeltAnotherWay", table, {"in.txt", "sub/../in.txt"}, 3,
                 "error: output file sub/../in.txt is the input file; nothing was written\n",
                 "qorvalen: cannot write 'sub/../in.txt': it is the input file, in.txt, under another name\n"},
    failure_case{"OutputIsAHardLinkOfTheInput", table, {"in.txt", "hard.txt"}, 3,
                 "error: output file hard.txt is the input file; nothing was written\n",
                 "qorvalen: cannot write 'hard.txt': it is the input file, in.txt, under another name\n"},
    failure_case{"OutputIsALinkToTheInput", table, {"in.txt", "soft.txt"}, 3,
                 "error: output file soft.txt is the input file; nothing was written\n",
                 "qorvalen: cannot write 'soft.txt': it is the input file, in.txt, under another name\n"},
    failure_case{"InputIsALinkToTheOutput", table, {"soft.txt", "in.txt"}, 3,
                 "error: output file in.txt is the input file; nothing was written\n",
                 "qorvalen: cannot write 'in.txt': it is the input file, soft.txt, under another name\n"}),
    [](const testing::TestParamInfo<failure_case>& param_info) { return std::string(param_info.param.name); });

} // namespace
