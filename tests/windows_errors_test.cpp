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
using test_support::temp_folder;
using test_support::write_file;

// Opens a file for reading as the calls that open one for writing do:
// returns its descriptor, or -1 with errno set to the error of the failure.
int open_for_reading_or_minus_one(const std::string& path) noexcept
{
    const qorvalen::platform::result<int> opened = open_for_reading(path);
    errno = opened ? 0 : opened.failed().error;
    return opened ? *opened : -1;
}

TEST(WindowsErrors, FilesThatCannotBeOpenedSayWhy)
{
    temp_folder folder;
    const std::string held = (folder / "held.txt").string();
    const std::string in_missing_folder = (folder / "missing" / "out.txt").string();
    write_file(held, "a table\n");
    // Open as another program holds it (an editor, a spreadsheet): without
    // sharing it.
    const HANDLE holder = CreateFileW((folder / "held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const struct {
        const char* what;
        int (*open)(const std::string&) noexcept;
        const std::string& path;
        int error;
    } cases[] = {
        {"read a held file", open_for_reading_or_minus_one, held, EBUSY},
        {"write a held file", open_for_writing, held, EBUSY},
        {"create over a held file", open_or_create_for_writing, held, EBUSY},
        {"read in a missing folder", open_for_reading_or_minus_one, in_missing_folder, ENOENT},
        {"create in a missing folder", open_or_create_for_writing, in_missing_folder, ENOENT},
    };
    for (const auto& c : cases) {
        errno = 0;
        const int descriptor = c.open(c.path);
        EXPECT_EQ(descriptor, -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        if (descriptor >= 0)
            close(descriptor);
    }
    CloseHandle(holder);
    const int descriptor = open_for_writing(held);
    EXPECT_GE(descriptor, 0) << "once it is let go";
    close(descriptor);
}

} // namespace
