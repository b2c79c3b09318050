// Runs when the program under test is the Windows one (QORVALEN_TEST_PROGRAM
// names qorvalen.exe, run under Wine): it must write the same output bytes,
// show the same standard output and warnings and end with the same status
// as the Linux program on the same tables; and the cases that only Windows
// has (drive letters, backslashes, names beyond ASCII, long paths, device
// names) must hold.

#include "support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::banner;
using test_support::read_file;
using test_support::run_binary;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

class WindowsProgram : public testing::Test {
protected:
    temp_folder folder;

    void SetUp() override
    {
        if (!test_support::testing_windows_program())
            GTEST_SKIP() << "for the Windows program (QORVALEN_TEST_PROGRAM=\"wine .../qorvalen.exe\")";
    }

    // Runs both programs with the settings and expects the same run, the
    // Windows one given the input by its name and through a pipe on its
    // standard input.
    void expect_same_as_linux(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                              const std::string& what)
    {
        std::vector<std::string> linux_arguments = arguments;
        linux_arguments[1] = "linux-" + arguments[1];
        const auto linux_run = run_binary({QORVALEN_BINARY}, linux_arguments, folder.path(), settings);
        std::string err = linux_run.err;
        for (std::size_t at; (at = err.find("linux-")) != std::string::npos;)
            err.erase(at, 6);
        const auto windows_run = run_tool(arguments, folder.path(), settings);
        test_support::expect_same_run(windows_run, read_file(folder / arguments[1]),
                                      {linux_run.status, linux_run.out, err, 0},
                                      read_file(folder / linux_arguments[1]), what);

        std::vector<std::string> piped_arguments = arguments;
        piped_arguments[0] = "-";
        const auto piped_run = test_support::run_piped(arguments[0], piped_arguments, folder.path(), settings);
        for (std::size_t at; (at = err.find(arguments[0])) != std::string::npos;)
            err.replace(at, arguments[0].size(), "(standard input)");
        test_support::expect_same_run(piped_run, read_file(folder / arguments[1]),
                                      {linux_run.status, linux_run.out, err, 0},
                                      read_file(folder / linux_arguments[1]), what + ", through a pipe");
    }
};

// A table of some megabytes in one of the benchmark's value forms: three
// decimals that repeat, seven decimals that hardly do, or mixed forms.
std::string generated_table(const std::string& form)
{
    std::mt19937_64 random(20261220);
    std::string text = "title\n00\t00\t00\t00";
    for (int column = 1; column <= 40; ++column)
        text.append("\t").append(std::to_string(1000 + column));
    text += "\nthird\nfourth\nfifth\n";
    for (int row = 0; text.size() < 3'000'000; ++row) {
        text += "1990\t" + std::to_string(row / 720 % 12 + 1) + "\t" + std::to_string(row / 24 % 28 + 1) + "\t" +
                std::to_string(row % 24 + 1);
        for (int column = 0; column < 40; ++column) {
            const std::uint64_t r = random();
            std::string value;
            if (form == "three")
                value = std::to_string(r % 50) + "." + std::to_string(r / 50 % 10) + std::to_string(r / 500 % 100);
            else if (form == "seven")
                value = "0." + std::to_string(1000000 + r % 9000000);
            else
                value = r % 5 == 0 ? "-9999" : r % 5 == 1 ? "2.5e-" + std::to_string(r % 4) :
                        r % 5 == 2 ? std::to_string(r % 1000) : r % 5 == 3 ? "0" : "12.25";
            text.append("\t").append(value);
        }
        text += "\n";
    }
    return text;
}

TEST_F(WindowsProgram, ConvertsAsTheLinuxProgramDoes)
{
    write_file(folder / "example.txt", read_file(fs::path(QORVALEN_SOURCE_DIR) / "examples/runoff.txt"));
    expect_same_as_linux({"example.txt", "out.txt"}, {}, "the bundled example");
    expect_same_as_linux({"example.txt", "out.txt", "5", "4"}, {}, "the bundled example, 4 columns");
    ASSERT_EQ(run_shell("gzip -n -c example.txt >example.txt.gz", folder.path()).status, 0);
    expect_same_as_linux({"example.txt.gz", "out.txt"}, {}, "the bundled example, gzip");
    for (const char* form : {"three", "seven", "mixed"}) {
        write_file(folder / "table.txt", generated_table(form));
        for (const char* threads : {"1", ""})
            expect_same_as_linux({"table.txt", "out.txt"},
                                 {std::string("QORVALEN_THREADS=") + threads, "QORVALEN_CHUNK_BYTES=",
                                  "QORVALEN_BLOCK_BYTES="},
                                 std::string(form) + (*threads ? ", one thread" : ", all threads"));
    }
}

// The Windows path of a file in the test folder, as Wine maps it: the drive
// Z: is the root of the POSIX file system.
std::string windows_path(const fs::path& path)
{
    std::string text = "Z:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

TEST_F(WindowsProgram, TakesWindowsPaths)
{
    const std::string table = read_file(fs::path(QORVALEN_SOURCE_DIR) / "examples/runoff.txt");
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_binary({QORVALEN_BINARY}, {"in.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");

    // A drive letter and backslashes.
    auto run = run_tool({windows_path(folder / "in.txt"), windows_path(folder / "out.txt")}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder / "out.txt"), expected);

    // A station's name beyond ASCII, in the file names and on the console.
    const std::string name = "Z\xc3\xbcrich Ybbs\xe2\x80\x93" "Donau.txt";
    write_file(folder / name, table);
    run = run_tool({name, "inverse " + name}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder / ("inverse " + name)), expected);
    run = run_tool({"missing " + name, "out.txt"}, folder.path());
    EXPECT_EQ(run.out, banner + "error opening filemissing " + name + "\n");

    // A path longer than the 260 characters of the plain form.
    fs::path deep = folder.path();
    for (int level = 0; level < 6; ++level)
        deep /= std::string(60, static_cast<char>('a' + level));
    fs::create_directories(deep);
    write_file(deep / "in.txt", table);
    run = run_tool({windows_path(deep / "in.txt"), windows_path(deep / "out.txt")}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(deep / "out.txt"), expected);
}

TEST_F(WindowsProgram, KeepsTheOutputSafe)
{
    const std::string table = read_file(fs::path(QORVALEN_SOURCE_DIR) / "examples/runoff.txt");
    write_file(folder / "in.txt", table);
    // The input under another spelling is refused, and left whole.
    fs::create_directory(folder / "sub");
    for (const std::string& spelling : {std::string(".\\sub\\..\\in.txt"), std::string("IN.TXT"),
                                        windows_path(folder / "sub") + "\\..\\In.Txt"}) {
        const auto refused = run_tool({"in.txt", spelling}, folder.path());
        EXPECT_EQ(refused.status, 3) << spelling;
        EXPECT_EQ(read_file(folder / "in.txt"), table) << spelling;
    }
    auto run = run_tool({"in.txt", "out.txt"}, folder.path());

    // NUL takes the table.
    run = run_tool({"in.txt", "NUL"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;

    // An existing output is replaced; a failed run keeps it, and leaves
    // nothing behind.
    write_file(folder / "out.txt", "an earlier table\n");
    run = run_tool({"in.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string converted = read_file(folder / "out.txt");
    EXPECT_NE(converted, "an earlier table\n");
    write_file(folder / "short.txt", "title\n");
    run = run_tool({"short.txt", "out.txt"}, folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(read_file(folder / "out.txt"), converted);
    EXPECT_TRUE(test_support::leftovers(folder.path()).empty());

    // An output with two names (a hard link) is written in place: both see
    // the new table.
    write_file(folder / "one.txt", "an earlier table\n");
    fs::create_hard_link(folder / "one.txt", folder / "two.txt");
    run = run_tool({"in.txt", "one.txt"}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder / "two.txt"), converted);
}

// The commands a refusal suggests are the Windows ones, which a stock
// Windows has: PowerShell, its tar (Windows 10 and later) for a zip, and
// 7-Zip where it has no command of its own (bzip2, xz, zstd, 7z), each in
// cmd's quoting. A compressed format is refused only by a build that does
// not read it.
TEST_F(WindowsProgram, HintsNameWindowsTools)
{
    const std::string table = "title\n00\t00\t00\t00\t101\n3\n4\n5\n2000 1 1 1 4\n";
    std::string utf16;
    for (const char c : table)
        utf16.append(1, c).append(1, '\0');
    const std::string to_utf8 = "powershell -c \"$b = [Text.Encoding]::UTF8.GetBytes((New-Object IO.StreamReader(";
    const std::string written = ")).ReadToEnd()); [Console]::OpenStandardOutput().Write($b, 0, $b.Length)\"";
    const struct {
        const char* file;
        std::string bytes;
        bool piped;
        std::string reason;
        const char* format = nullptr;
    } cases[] = {
        {"in.bz2", "BZh91AY&SY" + table, false,
         "it is compressed with bzip2, which this build does not read; decompress it first: "
         "7z x -so in.bz2 | qorvalen.exe - \"out dir.txt\" 5", "bzip2"},
        {"in.7z", std::string("7z\xbc\xaf\x27\x1c\0\4", 8) + table, false,
         "it is a 7z archive, which holds files rather than a table; take the table out of it first: "
         "7z x -so in.7z | qorvalen.exe - \"out dir.txt\" 5"},
        {"Abfluss 2.zip", std::string("PK\x03\x04", 4) + table, false,
         "it is a zip archive, which holds files rather than a table; take the table out of it first: "
         "tar -xOf \"Abfluss 2.zip\" | qorvalen.exe - \"out dir.txt\" 5"},
        {"Abfluss Steyr's.txt", utf16, false,
         "it is UTF-16LE text, not the bytes of a table; convert it first: " + to_utf8 +
             "'Abfluss Steyr''s.txt', [Text.Encoding]::Unicode" + written + " | qorvalen.exe - \"out dir.txt\" 5"},
        {"in.txt", "\0\0\xfe\xff" + std::string(3, '\0') + "t", true,
         "it is UTF-32BE text, not the bytes of a table; convert it first: ... | " + to_utf8 +
             "[Console]::OpenStandardInput(), [Text.Encoding]::GetEncoding('utf-32BE')" + written +
             " | qorvalen.exe - \"out dir.txt\" 5"},
        {"mac.txt", "title\r00\t00\t00\t00\t101\r3\r4\r5\r", false,
         "the input has only one line, which holds carriage returns: classic Macintosh line ends, which "
         "PowerShell's .Replace([char]13, [char]10) converts"},
    };
    for (const auto& c : cases) {
        if (c.format != nullptr && test_support::compressed_formats_read().find(c.format) != std::string::npos)
            continue;
        write_file(folder / c.file, c.bytes);
        const auto run = c.piped ? test_support::run_piped(c.file, {"-", "out dir.txt", "5"}, folder.path())
                                 : run_tool({c.file, "out dir.txt", "5"}, folder.path());
        EXPECT_EQ(run.status, 2) << c.file;
        const std::string name = c.piped ? "(standard input)" : c.file;
        EXPECT_EQ(run.err, "qorvalen: cannot read '" + name + "': " + c.reason + "\n") << c.file;
        EXPECT_FALSE(fs::exists(folder / "out dir.txt")) << c.file;
    }
}

} // namespace
