#include "support.hpp"

#include "vector/vector_path.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_support {


const std::vector<std::string>& tool_command()
{
    // The static is set at the first call, so later changes to the environment have no effect and
    // the reference returned stays good for later callers.
    static const std::vector<std::string> command = [] {
        const char* setting = std::getenv("QORVALEN_TEST_PROGRAM");
        if (setting == nullptr || *setting == '\0')
            return std::vector<std::string>{QORVALEN_BINARY};
        std::vector<std::string> words;
        // Words split at white space alone; quotes mean nothing here, so a path with a space in it
        // cannot be given as one word.
        std::istringstream text(setting);
        for (std::string word; text >> word;)
            words.push_back(word);
        return words;
    }();
    return command;
}

bool testing_windows_program()
{
    const std::string& last = tool_command().back();
    // The length test keeps size() - 4 from wrapping around on short words, and asks for a name
    // before the suffix. The comparison is case-sensitive.
    return last.size() > 4 && last.compare(last.size() - 4, 4, ".exe") == 0;
}

std::string compressed_formats_read()
{
    const char* setting = std::getenv("QORVALEN_TEST_PROGRAM_FORMATS");
    if (setting != nullptr && *setting != '\0')
        return setting;
    return QORVALEN_COMPRESSED_FORMATS;
}

std::string version_text()
{
    const char* forced = std::getenv("QORVALEN_VECTOR");
    const std::string path = forced != nullptr && *forced != '\0'
                                 ? forced
                                 : std::string(qorvalen::vector_path_name(qorvalen::best_vector_path()));
    return std::string("qorvalen ") + QORVALEN_VERSION + "\nreads compressed tables: " + compressed_formats_read() +
           "\nwrites compressed tables: " + compressed_formats_read() + "\nprocessor path: " + path + "\n";
}

std::string as_program_says(std::string text)
{
    if (!testing_windows_program())
        return text;
    for (const char* before : {"| qorvalen ", "(qorvalen "})
        for (std::size_t at = 0; (at = text.find(before, at)) != std::string::npos; at += 14)
            text.insert(at + std::strlen(before) - 1, ".exe");
    const struct {
        std::string posix;
        std::string windows;
    } commands[] = {
        // zcat last: bzcat and xzcat end in it.
        {"bzcat ", "7z x -so "},
        {"xzcat ", "7z x -so "},
        {"zstdcat ", "7z x -so "},
        {"zcat ", "7z x -so "},
        {"xz -dc ", "7z x -so "},
        {"unzip -p ", "tar -xOf "},
        {"| funzip |", "| tar -xOf - |"},
        {"tr '\\r' '\\n' converts", "PowerShell's .Replace([char]13, [char]10) converts"},
    };
    for (const auto& command : commands)
        for (std::size_t at = 0; (at = text.find(command.posix, at)) != std::string::npos; at += command.windows.size())
            text.replace(at, command.posix.size(), command.windows);
    // iconv -f ENCODING -t UTF-8 PATH, the path quoted for PowerShell.
    const struct {
        std::string iconv;
        std::string dotnet;
    } encodings[] = {
        {"UTF-16", "[Text.Encoding]::Unicode"},         {"UTF-16LE", "[Text.Encoding]::Unicode"},
        {"UTF-16BE", "[Text.Encoding]::BigEndianUnicode"}, {"UTF-32LE", "[Text.Encoding]::UTF32"},
        {"UTF-32BE", "[Text.Encoding]::GetEncoding('utf-32BE')"},
    };
    for (const auto& encoding : encodings) {
        const std::string iconv = "iconv -f " + encoding.iconv + " -t UTF-8 ";
        const std::size_t at = text.find(iconv);
        if (at == std::string::npos)
            continue;
        const std::size_t path_end = text.find(" | ", at + iconv.size());
        const std::string path = text.substr(at + iconv.size(), path_end - at - iconv.size());
        text.replace(at, path_end - at,
                     "powershell -c \"$b = [Text.Encoding]::UTF8.GetBytes((New-Object IO.StreamReader('" + path +
                         "', " + encoding.dotnet +
                         ")).ReadToEnd()); [Console]::OpenStandardOutput().Write($b, 0, $b.Length)\"");
    }
    return text;
}

std::string shell_text(std::string posix, std::string windows)
{
    return testing_windows_program() ? windows : posix;
}

temp_folder::temp_folder()
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = std::filesystem::temp_directory_path() / ("qorvalen-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        // create_directory returns false for a directory that already exists, so another run's
        // folder is never adopted; the loop draws a new name instead.
        if (std::filesystem::create_directory(path_, error))
            return;
    }
    // As the constructor throws, the destructor does not run, and the last path tried, which may
    // belong to someone else, is not removed.
    throw std::runtime_error("cannot create a temporary folder");
}

temp_folder::~temp_folder()
{
    // A failed removal is dropped: an exception leaving a destructor would end the whole test
    // program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then also shows in the
    // stream's state.
    file.close();
    // A fixture cut short (a full disk) would fail a test for the wrong reason.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::string long_table(int years)
{
    std::string rows = "t\n00\t00\t00\t00\t1\n3\n4\n5\n";
    for (int year = 2000; year < 2000 + years; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 28; ++day)
                for (int hour = 1; hour <= 24; ++hour)
                    rows += std::to_string(year) + " " + std::to_string(month) + " " + std::to_string(day) + " " +
                            std::to_string(hour) + " 0.5\n";
    return rows;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened gives an empty string, the same as an empty file, and no error.
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> leftovers(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".qorvalen-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

void expect_same_run(const tool_run& run, const std::string& output, const tool_run& expected,
                     const std::string& expected_output, const std::string& where)
{
    // Compared whole, not printed: the tables may be megabytes long.
    EXPECT_TRUE(output == expected_output) << where << ": the output differs";
    // These are expectations, not assertions, so one failing run shows all its differences. Peak
    // memory is left out of the comparison.
    EXPECT_EQ(run.out, expected.out) << where;
    EXPECT_EQ(run.err, expected.err) << where;
    EXPECT_EQ(run.status, expected.status) << where;
}

} // namespace test_support
