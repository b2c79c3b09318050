// Runs on Windows (under Wine in the tests): a standard descriptor the
// caller left closed is opened on NUL before the run, so that the table
// never goes into a file the run opens in its place, and a closed standard
// output is told. (A POSIX shell cannot start a Windows program so: Wine
// gives a closed descriptor a handle of its own.)

#include "platform/platform.hpp"

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

namespace {

// What opening the closed standard descriptors did with one descriptor
// closed: whether it said standard output was closed, and whether the
// descriptor was open again afterwards, on an empty file that takes writes
// (standard input read from, the others written to).
struct reopening {
    bool output_closed = false;
    bool open_again = false;
    bool usable = false;
};

reopening reopen_closed(int descriptor)
{
    // Kept aside and put back after, as the test's own output goes there;
    // nothing is printed in between.
    const int kept = _dup(descriptor);
    _close(descriptor);
    reopening result;
    result.output_closed = qorvalen::platform::open_closed_standard_descriptors();
    result.open_again = _get_osfhandle(descriptor) != -1;
    char byte = 0;
    result.usable = descriptor == 0 ? _read(descriptor, &byte, 1) == 0 : _write(descriptor, "x", 1) == 1;
    _close(descriptor);
    _dup2(kept, descriptor);
    _close(kept);
    return result;
}

TEST(WindowsStandardHandles, ClosedOnesAreOpenedOnNul)
{
    const struct {
        int descriptor;
        bool output_closed;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        const reopening got = reopen_closed(c.descriptor);
        EXPECT_EQ(got.output_closed, c.output_closed) << c.descriptor;
        EXPECT_TRUE(got.open_again) << c.descriptor;
        EXPECT_TRUE(got.usable) << c.descriptor;
    }
    // With all of them open, nothing is done.
    EXPECT_FALSE(qorvalen::platform::open_closed_standard_descriptors());
}

} // namespace
