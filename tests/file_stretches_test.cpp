// Where a file's stretches begin their first lines, and a file that cannot
// be read: its failure comes back as such, not as the end of the file,
// which would end the table at that stretch.

#include "parallel/file_stretches.hpp"
#include "platform/platform.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qorvalen;

TEST(FileStretches, FindTheFirstLineThatBeginsInTheStretch)
{
    test_support::temp_folder folder;
    const std::string path = (folder / "table.txt").string();
    test_support::write_file(path, "ab\ncd\nef"); // line feeds at 2 and 5
    const platform::result<int> opened = platform::open_for_reading(path);
    ASSERT_TRUE(opened);
    const int descriptor = *opened;
    const struct {
        std::int64_t from, limit;
        std::int64_t offset; // -1: none
        bool file_ended;
    } cases[] = {
        // from  limit  offset  file ended
        {0,      8,     0,      false}, // the file's first line
        {1,      8,     3,      false},
        {3,      8,     3,      false}, // right after a line feed
        {4,      8,     6,      false},
        {4,      6,     -1,     false}, // the line at 6 begins past the stretch
        {4,      7,     6,      false},
        {7,      20,    -1,     true},  // no line feed before the end
    };
    for (const auto& c : cases)
        for (const std::size_t block_size : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
            const auto where = testing::Message() << "from " << c.from << " to " << c.limit << ", blocks of "
                                                  << block_size;
            const platform::result<line_start> start = first_line_start(descriptor, c.from, c.limit, block_size);
            ASSERT_TRUE(start) << where;
            EXPECT_EQ(start->offset, c.offset) << where;
            EXPECT_EQ(start->file_ended, c.file_ended) << where;
        }
    EXPECT_EQ(offset_of_line(descriptor, 3, 2), 6);
    EXPECT_EQ(offset_of_line(descriptor, 4, 2), -1);
    platform::close(descriptor);
}

TEST(FileStretches, GiveTheFailureOfAFileThatCannotBeRead)
{
    test_support::temp_folder folder;
    const std::string path = (folder / "table.txt").string();
    test_support::write_file(path, "ab\ncd\nef");
    // Open for writing only: every read of it fails.
    const platform::result<int> descriptor = platform::open_for_writing(path);
    ASSERT_TRUE(descriptor);
    const platform::result<line_start> start = first_line_start(*descriptor, 4, 8, 2);
    ASSERT_FALSE(start);
    EXPECT_STREQ(start.failed().step, "read");
    EXPECT_NE(start.failed().error, 0);
    EXPECT_EQ(offset_of_line(*descriptor, 2, 2), -1);
    platform::close(*descriptor);
}

} // namespace
