// Runs on Windows (under Wine in the tests): a file the tool cannot open is
// refused for the system's reason, as a POSIX system names it, not the C
// runtime's guess.

#include "platform/platform.hpp"
#include "support.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using qorvalen::platform::close;
using qorvalen::platform::open_for_reading;
using qorvalen::platform::open_for_writing;
using qorvalen::platform::open_or_create_for_writing;
using qorvalen::platform::result;
using test_support::temp_folder;
using test_support::write_file;

TEST(WindowsErrors, FilesThatCannotBeOpenedSayWhy)
{
    temp_folder folder;
    const std::string held = (folder / "held.txt").string();
    const std::string in_missing_folder = (folder / "missing" / "out.txt").string();
    const std::string a_folder = folder.path().string();
    write_file(held, "a table\n");
    // Open as another program holds it (an editor, a spreadsheet): without
    // sharing it.
    const HANDLE holder = CreateFileW((folder / "held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    // The failures are built at the call: the step, the path, the reason.
    const struct {
        const char* what;
        result<int> (*open)(const std::string&);
        const std::string& path;
        int error;
    } cases[] = {
        {"read a held file", open_for_reading, held, EBUSY},
        {"read in a missing folder", open_for_reading, in_missing_folder, ENOENT},
        {"write a held file", open_for_writing, held, EBUSY},
        {"create over a held file", open_or_create_for_writing, held, EBUSY},
        {"write a folder", open_for_writing, a_folder, EISDIR},
        {"create in a missing folder", open_or_create_for_writing, in_missing_folder, ENOENT},
    };
    for (const auto& c : cases) {
        const result<int> opened = c.open(c.path);
        ASSERT_FALSE(opened) << c.what;
        EXPECT_STREQ(opened.failed().step, "open") << c.what;
        EXPECT_EQ(opened.failed().file, c.path) << c.what;
        EXPECT_EQ(opened.failed().error, c.error) << c.what;
    }
    CloseHandle(holder);
    const result<int> opened = open_for_writing(held);
    ASSERT_TRUE(opened) << "once it is let go";
    close(*opened);
}

} // namespace
