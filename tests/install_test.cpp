// Checks the man page and what `cmake --install` puts in place.

#include "support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::run_shell;
using test_support::temp_folder;

// Returns what groff warns about in a man page, with every warning on.
std::string man_page_warnings(const fs::path& page, const fs::path& folder)
{
    // With -z groff formats the page but prints none of it, so what is left to collect is its
    // diagnostics on standard error.
    const auto run = run_shell("groff -man -ww -z '" + page.string() + "'", folder);
    // The added prefix keeps the result from being empty when groff fails without a message;
    // otherwise the comparison with "" would pass.
    return run.status == 0 ? run.err : "groff failed: " + run.err;
}

TEST(ManPage, RendersWithoutWarnings)
{
    temp_folder folder;
    EXPECT_EQ(man_page_warnings(fs::path(QORVALEN_SOURCE_DIR) / "qorvalen.1", folder.path()), "");
}

TEST(Install, PutsTheToolAndItsManPageUnderThePrefix)
{
    SKIP_FOR_WINDOWS_PROGRAM("it installs the Linux build");
    temp_folder folder;
    // The prefix is relative, so the files land inside the temporary folder the command runs in.
    const auto install = run_shell(std::string("'") + QORVALEN_CMAKE + "' --install '" + QORVALEN_BUILD_DIR +
                                       "' --prefix prefix",
                                   folder.path());
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const fs::path page = folder / "prefix/share/man/man1/qorvalen.1";
    ASSERT_TRUE(fs::exists(folder / "prefix/bin/qorvalen"));
    ASSERT_TRUE(fs::exists(page));

    const auto version = run_shell("prefix/bin/qorvalen --version", folder.path());
    // Searching back from position 0 can match only at the very start, so more text may follow the
    // version line.
    EXPECT_EQ(version.out.rfind("qorvalen " QORVALEN_VERSION "\n", 0), 0u) << version.out;
    const auto convert = run_shell(std::string("prefix/bin/qorvalen '") + QORVALEN_SOURCE_DIR +
                                       "/examples/runoff.txt' inverse.txt",
                                   folder.path());
    EXPECT_EQ(convert.status, 0) << convert.out << convert.err;
    EXPECT_TRUE(fs::exists(folder / "inverse.txt"));

    EXPECT_EQ(man_page_warnings(page, folder.path()), "");
    // MANWIDTH fixes the line width whatever the terminal, and -l reads the page by path. grep -c
    // prints the number of matching lines, so the heading must appear on exactly one.
    const auto man = run_shell("MANWIDTH=80 man -l '" + page.string() + "' | grep -c 'EXIT STATUS'", folder.path());
    EXPECT_EQ(man.out, "1\n") << man.err;
}

} // namespace
