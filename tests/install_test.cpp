// Checks the man page, and what `cmake --install` and the packages that
// `cpack` makes put in place.

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::compressed_formats_read;
using test_support::read_file;
using test_support::run_binary;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;

const std::string example_table = std::string(QORVALEN_SOURCE_DIR) + "/examples/runoff.txt";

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

// Expects a man page to render without warnings and man to show it whole.
void expect_shows_as_the_manual(const fs::path& page, const fs::path& folder)
{
    EXPECT_EQ(man_page_warnings(page, folder), "") << page;
    const auto man = run_shell("MANWIDTH=80 man -l '" + page.string() + "' | grep -c 'EXIT STATUS'", folder);
    EXPECT_EQ(man.out, "1\n") << page << ": " << man.err;
}

// Expects the program to be this build's tool: its version, and the
// example table converted to the bytes, console text and status that the
// tool under test gives.
void expect_converts_the_example(const fs::path& program, const fs::path& folder)
{
    const auto version = run_binary({program.string()}, {"--version"}, folder);
    EXPECT_EQ(version.out.rfind("qorvalen " QORVALEN_VERSION "\n", 0), 0u) << program << ": " << version.out;
    const auto run = run_binary({program.string()}, {example_table, "installed.txt"}, folder);
    const auto expected = run_tool({example_table, "built.txt"}, folder);
    EXPECT_EQ(run.status, 0) << program << ": " << run.out << run.err;
    test_support::expect_same_run(run, read_file(folder / "installed.txt"), expected, read_file(folder / "built.txt"),
                                  program.string());
}

// The build's list of the files that a user's `cmake --install` put in
// place, which removes them again: no install of the tests and no package
// may change it.
std::string install_manifest()
{
    const fs::path manifest = fs::path(QORVALEN_BUILD_DIR) / "install_manifest.txt";
    return fs::exists(manifest) ? read_file(manifest) : "(none)";
}

// Makes the packages of the build in packages/ under the folder; returns
// the one file there whose name ends in the extension given.
fs::path package(const fs::path& folder, const std::string& extension)
{
    const std::string manifest = install_manifest();
    const auto pack = run_shell(std::string("'") + QORVALEN_CPACK + "' --config '" + QORVALEN_BUILD_DIR +
                                    "/CPackConfig.cmake' -B packages",
                                folder);
    EXPECT_EQ(pack.status, 0) << pack.out << pack.err;
    EXPECT_EQ(install_manifest(), manifest);
    if (pack.status != 0)
        return {};
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(folder / "packages")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > extension.size() && name.ends_with(extension))
            made.push_back(entry.path());
    }
    EXPECT_EQ(made.size(), 1u) << "packages ending in " << extension;
    return made.empty() ? fs::path() : made.front();
}

// Returns the names of the packages in a Depends field, without their
// versions: "libc6 (>= 2.34), zlib1g" gives libc6 and zlib1g.
std::vector<std::string> package_names(const std::string& depends)
{
    std::vector<std::string> names;
    std::istringstream entries(depends);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        std::istringstream words(entry);
        std::string name;
        if (words >> name)
            names.push_back(name);
    }
    return names;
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
    // The component holds every installed file; installed by its name,
    // it leaves the build's install_manifest.txt to the user's install.
    const std::string manifest = install_manifest();
    const auto install = run_shell(std::string("'") + QORVALEN_CMAKE + "' --install '" + QORVALEN_BUILD_DIR +
                                       "' --component qorvalen --prefix prefix",
                                   folder.path());
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_EQ(install_manifest(), manifest);
    ASSERT_TRUE(fs::exists(folder / "prefix/bin/qorvalen"));
    expect_converts_the_example(folder / "prefix/bin/qorvalen", folder.path());
    expect_shows_as_the_manual(folder / "prefix/share/man/man1/qorvalen.1", folder.path());
}

TEST(Package, DebRunsUnpackedAndDependsOnTheLibrariesLinked)
{
    SKIP_FOR_WINDOWS_PROGRAM("it packages the Linux build");
    temp_folder folder;
    if (run_shell("command -v dpkg-deb", folder.path()).status != 0)
        GTEST_SKIP() << "dpkg-deb is missing: not a Debian system";
    const fs::path deb = package(folder.path(), ".deb");
    ASSERT_FALSE(deb.empty());
    const auto unpack = run_shell("dpkg-deb -x '" + deb.string() + "' unpacked", folder.path());
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    ASSERT_TRUE(fs::exists(folder / "unpacked/usr/bin/qorvalen"));
    expect_converts_the_example(folder / "unpacked/usr/bin/qorvalen", folder.path());
    expect_shows_as_the_manual(folder / "unpacked/usr/share/man/man1/qorvalen.1", folder.path());

    const auto depends = run_shell("dpkg-deb -f '" + deb.string() + "' Depends", folder.path());
    ASSERT_EQ(depends.status, 0) << depends.err;
    const auto names = package_names(depends.out);
    const auto declares = [&names](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(declares("libc6")) << depends.out;
    EXPECT_TRUE(declares("libstdc++6")) << depends.out;
    // Each format's library, declared exactly when the build reads it.
    struct format_package {
        std::string format;
        std::string package;
    };
    const format_package libraries[] = {
        // format   Debian's package of its library
        {"gzip",    "zlib1g"},
        {"bzip2",   "libbz2-1.0"},
        {"xz",      "liblzma5"},
        {"zstd",    "libzstd1"},
    };
    const auto formats_read = compressed_formats_read();
    for (const auto& [format, library_package] : libraries)
        EXPECT_EQ(declares(library_package), formats_read.find(format) != std::string::npos)
            << format << " read: " << formats_read << "; Depends: " << depends.out;
}

TEST(Package, TarballHoldsTheToolAndItsManPage)
{
    SKIP_FOR_WINDOWS_PROGRAM("it packages the Linux build");
    temp_folder folder;
    const fs::path tarball = package(folder.path(), ".tar.gz");
    ASSERT_FALSE(tarball.empty());
    const auto unpack = run_shell("mkdir unpacked && tar -xzf '" + tarball.string() + "' -C unpacked", folder.path());
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // Its one folder is named as the tarball is.
    const std::string name = tarball.filename().string();
    const fs::path top = folder / ("unpacked/" + name.substr(0, name.size() - std::string(".tar.gz").size()));
    ASSERT_TRUE(fs::exists(top / "bin/qorvalen")) << top;
    expect_converts_the_example(top / "bin/qorvalen", folder.path());
    expect_shows_as_the_manual(top / "share/man/man1/qorvalen.1", folder.path());
}

} // namespace
