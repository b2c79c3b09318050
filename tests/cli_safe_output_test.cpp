// Runs the built tool to check that no run loses or corrupts a file: the
// output takes its name only when a run ends well, an existing output stays
// as it was after every other end (failures, signals, a broken console pipe),
// and closed standard descriptors never receive a table.

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <ios>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::banner;
using test_support::long_table;
using test_support::old_output;
using test_support::read_file;
using test_support::run_shell;
using test_support::run_tool;
using test_support::temp_folder;
using test_support::write_file;

const std::string table = "title\n00\t00\t00\t00\t101\t102\nthird\nfourth\nfifth\n"
                          "2000 1 1 1 4 2\n2000 1 1 2 0.5 -1\n2000 1 2 1 64 2.56\n";

class SafeOutput : public testing::Test {
protected:
    temp_folder folder;

    // The new files of runs that were never removed.
    std::vector<std::string> leftovers() const { return test_support::leftovers(folder.path()); }
    struct stat before_status_ {};

    void write_old_output(const fs::path& path)
    {
        write_file(path, old_output);
        fs::permissions(path, fs::perms(0640));
    }
};

TEST_F(SafeOutput, ClosedStandardDescriptorsReceiveNoTable)
{
    SKIP_FOR_WINDOWS_PROGRAM("closing the standard descriptors of a process");
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    // With standard error closed, the table still goes to the output named,
    // standard output among them, and the run ends as it would.
    const struct {
        const char* command;
        const char* table; // the file that holds the table
    } cases[] = {
        {"\"$QORVALEN\" in.txt out.txt >&-", "out.txt"},
        {"\"$QORVALEN\" - out.txt <in.txt >&-", "out.txt"},
        {"\"$QORVALEN\" in.txt out.txt <&- >&-", "out.txt"},
        {"\"$QORVALEN\" in.txt out.txt <&- >&- 2>&-", "out.txt"},
        {"\"$QORVALEN\" in.txt out.txt 2>&-", "out.txt"},
        {"\"$QORVALEN\" in.txt - 2>&- >out.txt", "out.txt"},
        {"\"$QORVALEN\" - - <in.txt 2>&- >out.txt", "out.txt"},
    };
    for (const auto& c : cases) {
        fs::remove(folder / c.table);
        const auto run = run_shell(c.command, folder.path());
        EXPECT_EQ(run.status, 0) << c.command << run.err;
        EXPECT_EQ(read_file(folder / c.table), expected) << c.command;
    }
}

TEST_F(SafeOutput, WriteErrorLeavesTheOutputAsItWas)
{
    SKIP_FOR_WINDOWS_PROGRAM("ulimit -f and SIGXFSZ");
    // A file size limit of 64 KiB fails the writes of the new file; the
    // signal it would send is ignored, so the write reports the error.
    write_file(folder / "in.txt", long_table(1));
    write_old_output(folder / "out.txt");
    const auto run = run_shell("trap '' XFSZ; ulimit -f 64; \"$QORVALEN\" in.txt out.txt", folder.path());
    EXPECT_EQ(run.status, 5) << run.out << run.err;
    EXPECT_NE(run.out.find("error writing file out.txt\n"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(folder / "out.txt"), old_output);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SafeOutput, FinishedRunReplacesTheOutputKeepingItsModeAndLinks)
{
    SKIP_FOR_WINDOWS_PROGRAM("POSIX permission bits, symbolic links, FIFOs and /dev/null");
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");

    // An existing output keeps its permission bits, setuid, setgid and
    // sticky among them.
    for (const unsigned mode : {00640u, 04750u, 02750u, 01644u, 07777u}) {
        write_file(folder / "out.txt", old_output);
        fs::permissions(folder / "out.txt", fs::perms(mode));
        EXPECT_EQ(run_tool({"in.txt", "out.txt"}, folder.path()).status, 0) << std::oct << mode;
        EXPECT_EQ(read_file(folder / "out.txt"), expected) << std::oct << mode;
        EXPECT_EQ(fs::status(folder / "out.txt").permissions(), fs::perms(mode)) << std::oct << mode;
    }

    // A new one gets 0666 less the umask.
    EXPECT_EQ(run_shell("umask 027 && \"$QORVALEN\" in.txt new.txt", folder.path()).status, 0);
    EXPECT_EQ(fs::status(folder / "new.txt").permissions(), fs::perms(0640));

    // A symbolic link stays a link, and the file it names is replaced, also
    // when it does not exist yet. A relative link's text is read from the
    // link's folder, not the working one.
    fs::create_directory(folder / "real");
    fs::create_directory(folder / "sub");
    const struct {
        const char* link;
        const char* text;   // what the link holds
        const char* target; // the file it names
    } links[] = {
        {"link.txt", "real/target.txt", "real/target.txt"},
        {"dangling.txt", "real/absent.txt", "real/absent.txt"},
        {"sub/up.txt", "../real/up.txt", "real/up.txt"},
        {"sub/beside.txt", "beside-target.txt", "sub/beside-target.txt"},
        {"sub/dangling.txt", "absent.txt", "sub/absent.txt"},
    };
    for (const auto& l : links) {
        if (!std::string(l.text).ends_with("absent.txt"))
            write_old_output(folder / l.target);
        fs::create_symlink(l.text, folder / l.link);
        EXPECT_EQ(run_tool({"in.txt", l.link}, folder.path()).status, 0) << l.link;
        EXPECT_TRUE(fs::is_symlink(folder / l.link)) << l.link;
        EXPECT_EQ(fs::read_symlink(folder / l.link), l.text) << l.link;
        EXPECT_EQ(read_file(folder / l.target), expected) << l.link;
    }
    EXPECT_FALSE(fs::exists(folder / "beside-target.txt"));
    EXPECT_FALSE(fs::exists(folder / "absent.txt"));

    // An output with two names is written in place: both see the new table.
    write_old_output(folder / "one.txt");
    fs::create_hard_link(folder / "one.txt", folder / "two.txt");
    EXPECT_EQ(run_tool({"in.txt", "one.txt"}, folder.path()).status, 0);
    EXPECT_EQ(read_file(folder / "two.txt"), expected);

    // Outputs that are no regular file are written as they are.
    EXPECT_EQ(run_tool({"in.txt", "/dev/null"}, folder.path()).status, 0);
    const auto fifo = run_shell("mkfifo pipe && { cat pipe >from_pipe.txt & \"$QORVALEN\" in.txt pipe; status=$?; "
                                "wait; exit $status; }",
                                folder.path());
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(read_file(folder / "from_pipe.txt"), expected);
    EXPECT_TRUE(leftovers().empty());
}

// Removes the first occurrence of piece from text; tells whether there was one.
bool remove_piece(std::string& text, const std::string& piece)
{
    const std::size_t at = text.find(piece);
    if (at == std::string::npos)
        return false;
    text.erase(at, piece.size());
    return true;
}

// A pipe named through a descriptor's link (/dev/stdout, /dev/fd/N, a
// process substitution) is written as it is. When it is standard output's
// own pipe, the console text goes into it too, in whole pieces among the
// table's bytes, and a warning says so.
TEST_F(SafeOutput, PipesNamedThroughLinksAreWrittenAsTheyAre)
{
    SKIP_FOR_WINDOWS_PROGRAM("/dev/stdout and /dev/fd");
    write_file(folder / "in.txt", table);
    const auto expected_run = run_tool({"in.txt", "expected.txt"}, folder.path());
    ASSERT_EQ(expected_run.status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    const std::string ready = "ready..\n";
    ASSERT_TRUE(expected_run.out.ends_with(ready)) << expected_run.out;
    const std::string console_before_ready = expected_run.out.substr(0, expected_run.out.size() - ready.size());
    const struct {
        const char* command;
        bool console_in_table; // else in console.txt
        std::string err;
    } cases[] = {
        {"\"$QORVALEN\" in.txt /dev/stdout | cat >arrived.txt; exit ${PIPESTATUS[0]}", true,
         "qorvalen: warning: the inverse runoff table to write, \"/dev/stdout\", is standard output; the console "
         "text goes there too, among the table's rows\n"},
        {"\"$QORVALEN\" in.txt /dev/fd/3 3>&1 >console.txt | cat >arrived.txt; exit ${PIPESTATUS[0]}", false, ""},
        {"\"$QORVALEN\" in.txt >(cat >arrived.txt) >console.txt; status=$?; wait $!; exit $status", false, ""},
    };
    for (const auto& c : cases) {
        fs::remove(folder / "arrived.txt");
        fs::remove(folder / "console.txt");
        const auto run = run_shell(c.command, folder.path());
        EXPECT_EQ(run.status, 0) << c.command;
        EXPECT_EQ(run.out, "") << c.command;
        EXPECT_EQ(run.err, c.err) << c.command;
        std::string arrived = read_file(folder / "arrived.txt");
        if (c.console_in_table) {
            // The console text up to "ready.." comes in one piece, "ready.." last.
            EXPECT_TRUE(remove_piece(arrived, console_before_ready)) << c.command << ": " << arrived;
            EXPECT_TRUE(arrived.ends_with(ready)) << c.command << ": " << arrived;
            arrived.resize(arrived.size() - std::min(arrived.size(), ready.size()));
        } else {
            EXPECT_EQ(read_file(folder / "console.txt"), expected_run.out) << c.command;
        }
        EXPECT_EQ(arrived, expected) << c.command;
    }
}

// The pipe or FIFO the input is read from is no output under any name: the
// tool would read its own table back.
TEST_F(SafeOutput, PipeReadFromIsRefusedAsTheOutput)
{
    SKIP_FOR_WINDOWS_PROGRAM("/dev/stdin and FIFOs");
    write_file(folder / "in.txt", table);
    ASSERT_EQ(mkfifo((folder / "feed").c_str(), 0600), 0);
    const struct {
        const char* command;
        std::string out; // after the banner
        std::string err;
    } cases[] = {
        {"cat in.txt | \"$QORVALEN\" - /dev/stdin",
         "error: output file /dev/stdin is the input file; nothing was written\n",
         "qorvalen: cannot write '/dev/stdin': it is the input file, (standard input), under another name\n"},
        {"cat in.txt >feed & \"$QORVALEN\" feed feed; status=$?; wait; exit $status",
         "error: output file feed is the input file; nothing was written\n",
         "qorvalen: cannot write 'feed': it is the input file\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_shell(c.command, folder.path());
        EXPECT_EQ(run.status, 3) << c.command;
        EXPECT_EQ(run.out, banner + c.out) << c.command;
        EXPECT_EQ(run.err, c.err) << c.command;
    }
    EXPECT_EQ(read_file(folder / "in.txt"), table);
    EXPECT_TRUE(leftovers().empty());
}

// The file standard output goes to is no output: written in place the
// console text would write over the table, and replaced it would lose the
// console text. Only a pipe takes both.
TEST_F(SafeOutput, FileStandardOutputGoesToIsRefusedAsTheOutput)
{
    SKIP_FOR_WINDOWS_PROGRAM("/dev/stdout and hard links");
    write_file(folder / "in.txt", table);
    const struct {
        const char* command;
        const char* console; // the file standard output went to
        const char* output;  // as the messages name it
    } cases[] = {
        {"\"$QORVALEN\" in.txt /dev/stdout >console.txt", "console.txt", "/dev/stdout"},
        {": >out.txt && ln -f out.txt console.txt && \"$QORVALEN\" in.txt out.txt >console.txt", "console.txt",
         "out.txt"},
    };
    for (const auto& c : cases) {
        const auto run = run_shell(c.command, folder.path());
        EXPECT_EQ(run.status, 3) << c.command;
        EXPECT_EQ(read_file(folder / c.console), banner + "error opeinng file " + c.output + "\n") << c.command;
        EXPECT_EQ(run.err, std::string("qorvalen: cannot write '") + c.output +
                               "': it is the file standard output goes to, where the console text would write over "
                               "the table; send standard output elsewhere\n")
            << c.command;
    }
    EXPECT_TRUE(leftovers().empty());
}

// A shared folder with the sticky bit (mode 1777, as /tmp has) lets only a
// file's owner, the folder's owner and root replace the file: another
// user's output that this user may write is written in place, keeping its
// owner; this user's own is replaced as anywhere. Root ignores the sticky
// bit, so two other users run it.
TEST_F(SafeOutput, OutputOfAnotherUserInAStickyFolderIsWrittenInPlace)
{
    SKIP_FOR_WINDOWS_PROGRAM("POSIX users and the sticky bit");
    if (geteuid() != 0)
        GTEST_SKIP() << "running as two other users needs root";
    if (run_shell("command -v setpriv", folder.path()).status != 0)
        GTEST_SKIP() << "setpriv is not available here";
    constexpr uid_t owner = 4201;
    constexpr uid_t runner = 4202;
    fs::permissions(folder.path(), fs::perms(0755));
    fs::create_directory(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(01777));
    write_file(folder / "in.txt", table);
    fs::permissions(folder / "in.txt", fs::perms(0644));
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    const std::string run_as = "setpriv --reuid=" + std::to_string(runner) + " --regid=" + std::to_string(runner) +
                               " --clear-groups \"$QORVALEN\" in.txt shared/out.txt";
    for (const uid_t output_owner : {owner, runner}) {
        const fs::path output = folder / "shared/out.txt";
        write_file(output, old_output);
        ASSERT_EQ(chown(output.c_str(), output_owner, output_owner), 0);
        fs::permissions(output, fs::perms(0666));
        ASSERT_EQ(stat(output.c_str(), &before_status_), 0);
        const ino_t old_file = before_status_.st_ino;
        const auto run = run_shell(run_as, folder.path());
        EXPECT_EQ(run.status, 0) << output_owner << ": " << run.err;
        EXPECT_EQ(run.err, "") << output_owner;
        EXPECT_EQ(read_file(output), expected) << output_owner;
        ASSERT_EQ(stat(output.c_str(), &before_status_), 0);
        EXPECT_EQ(before_status_.st_uid, output_owner);
        EXPECT_EQ(before_status_.st_ino == old_file, output_owner != runner) << output_owner << ": in place";
        EXPECT_TRUE(test_support::leftovers(folder / "shared").empty()) << output_owner;
        fs::remove(output);
    }
}

// A read-only output (mode 444; attrib +r on Windows) that this user may
// not write is refused before any conversion, the old file kept; root may
// write it on Linux, and then replaces it, keeping its mode. Windows refuses
// it to every user.
TEST_F(SafeOutput, ReadOnlyOutputIsRefusedBeforeConverting)
{
    write_file(folder / "in.txt", table);
    const std::string refused = banner + "error opeinng file ro.txt\n";
    const std::string reason = "qorvalen: cannot open 'ro.txt': Permission denied\n";
    const auto write_read_only = [&] {
        write_file(folder / "ro.txt", old_output);
        fs::permissions(folder / "ro.txt", fs::perms(0444));
    };
    write_read_only();
    const auto run = run_tool({"in.txt", "ro.txt"}, folder.path());
    if (test_support::testing_windows_program() || geteuid() != 0) {
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, refused);
        EXPECT_EQ(run.err, reason);
        EXPECT_EQ(read_file(folder / "ro.txt"), old_output);
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(read_file(folder / "ro.txt"), old_output);
        EXPECT_EQ(fs::status(folder / "ro.txt").permissions(), fs::perms(0444));
    }
    EXPECT_TRUE(leftovers().empty());
    if (test_support::testing_windows_program() || geteuid() != 0 ||
        run_shell("command -v setpriv", folder.path()).status != 0)
        return;
    // Root runs it once more as a user who is not root.
    write_read_only();
    fs::permissions(folder.path(), fs::perms(0755));
    fs::permissions(folder / "in.txt", fs::perms(0644));
    const auto user_run =
        run_shell("setpriv --reuid=4203 --regid=4203 --clear-groups \"$QORVALEN\" in.txt ro.txt", folder.path());
    EXPECT_EQ(user_run.status, 3);
    EXPECT_EQ(user_run.out, refused);
    EXPECT_EQ(user_run.err, reason);
    EXPECT_EQ(read_file(folder / "ro.txt"), old_output);
}

// Names up to the 255 bytes a folder takes: the new file's name is cut
// short to fit, so that the output is still replaced whole, and a failed
// run leaves it as it was.
TEST_F(SafeOutput, LongOutputNamesAreReplacedWhole)
{
    SKIP_FOR_WINDOWS_PROGRAM("inode numbers");
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    const std::string expected = read_file(folder / "expected.txt");
    write_file(folder / "short.txt", "title\n");
    for (const std::size_t length : {238u, 239u, 246u, 255u}) {
        const std::string name(length, 'n');
        write_old_output(folder / name);
        ASSERT_NE(stat((folder / name).c_str(), &before_status_), -1);
        const ino_t old_file = before_status_.st_ino;
        // A failed run (the input too short) leaves the old output whole.
        EXPECT_EQ(run_tool({"short.txt", name}, folder.path()).status, 2) << length;
        EXPECT_EQ(read_file(folder / name), old_output) << length;
        // A finished one replaces it with a new file.
        EXPECT_EQ(run_tool({"in.txt", name}, folder.path()).status, 0) << length;
        EXPECT_EQ(read_file(folder / name), expected) << length;
        ASSERT_NE(stat((folder / name).c_str(), &before_status_), -1);
        EXPECT_NE(before_status_.st_ino, old_file) << length << ": written in place";
        EXPECT_TRUE(leftovers().empty()) << length;
        fs::remove(folder / name);
    }
}

// A new output in a folder with a default access control list gets what a
// shell's > gives it there, made without a name or with one: the list's
// entries, its mask cut by 0666 and not by the umask, which such a list
// overrules; a replaced output there keeps its own mode.
TEST_F(SafeOutput, NewOutputInAFolderWithADefaultAccessListGetsWhatARedirectGets)
{
    SKIP_FOR_WINDOWS_PROGRAM("POSIX access control lists");
    // In the kernel's form, as setfacl -d -m u:4242:rwx,g::rwx,m::rwx sets
    // it on a folder of mode 755: owner, user 4242, group and mask rwx,
    // others r-x.
    struct acl_entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    struct access_list {
        std::uint32_t version = 2;
        acl_entry entries[5] = {{0x01, 7, 0xFFFFFFFF}, {0x02, 7, 4242}, {0x04, 7, 0xFFFFFFFF},
                                {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}};
    } default_list;
    fs::create_directory(folder / "d");
    fs::permissions(folder / "d", fs::perms(0755));
    if (setxattr((folder / "d").c_str(), "system.posix_acl_default", &default_list, sizeof default_list, 0) != 0)
        GTEST_SKIP() << "no POSIX access control lists here: " << std::strerror(errno);
    write_file(folder / "in.txt", table);
    const struct {
        const char* how;
        std::string command;
    } ways[] = {
        {"made without a name", "\"$QORVALEN\""},
        {"named from the start", std::string("QORVALEN_FAULTS=tmpfile=EOPNOTSUPP '") + QORVALEN_FAULTY_BINARY + "'"},
    };
    for (const auto& way : ways) {
        fs::remove(folder / "d/new.txt");
        ASSERT_EQ(run_shell("umask 077 && " + way.command + " in.txt d/new.txt", folder.path()).status, 0) << way.how;
        // The group's bits show the mask, rw-.
        EXPECT_EQ(fs::status(folder / "d/new.txt").permissions(), fs::perms(0664)) << way.how;
        access_list got{};
        EXPECT_EQ(getxattr((folder / "d/new.txt").c_str(), "system.posix_acl_access", &got, sizeof got),
                  static_cast<ssize_t>(sizeof got))
            << way.how;
        EXPECT_EQ(got.entries[1].id, 4242u) << way.how;
        EXPECT_EQ(got.entries[3].tag, 0x10) << way.how;
        EXPECT_EQ(got.entries[3].permissions, 6) << way.how;
        EXPECT_TRUE(leftovers().empty()) << way.how;
    }
    write_old_output(folder / "d/old.txt");
    ASSERT_EQ(run_shell("umask 077 && \"$QORVALEN\" in.txt d/old.txt", folder.path()).status, 0);
    EXPECT_EQ(fs::status(folder / "d/old.txt").permissions(), fs::perms(0640));
}

// The extended attributes of the replaced file, its access control list
// among them, are kept, as cp -a keeps them.
TEST_F(SafeOutput, ReplacedOutputKeepsItsExtendedAttributesAndAccessList)
{
    SKIP_FOR_WINDOWS_PROGRAM("POSIX extended attributes");
    write_file(folder / "in.txt", table);
    write_old_output(folder / "out.txt");
    const std::string path = (folder / "out.txt").string();
    const std::string note = "gauged at Steyr";
    if (setxattr(path.c_str(), "user.station", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    // A POSIX access list in the kernel's form: owner rw, user 4242 r, group
    // r, mask r, others none.
    struct acl_entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        acl_entry entries[5] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4242}, {0x04, 4, 0xFFFFFFFF},
                                {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    } access_list;
    const bool has_access_list =
        setxattr(path.c_str(), "system.posix_acl_access", &access_list, sizeof access_list, 0) == 0;
    ASSERT_EQ(run_tool({"in.txt", "out.txt"}, folder.path()).status, 0);
    EXPECT_NE(read_file(folder / "out.txt"), old_output);
    char value[64] = {};
    const ssize_t length = getxattr(path.c_str(), "user.station", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), note);
    if (has_access_list) {
        decltype(access_list) kept{};
        EXPECT_EQ(getxattr(path.c_str(), "system.posix_acl_access", &kept, sizeof kept),
                  static_cast<ssize_t>(sizeof kept));
        EXPECT_EQ(kept.entries[1].id, 4242u);
        EXPECT_EQ(kept.entries[1].permissions, 4u);
    }
}

TEST_F(SafeOutput, FolderThatTakesNoNewFileIsWrittenInPlace)
{
    SKIP_FOR_WINDOWS_PROGRAM("chattr");
    fs::create_directory(folder / "fixed");
    write_file(folder / "in.txt", table);
    ASSERT_EQ(run_tool({"in.txt", "expected.txt"}, folder.path()).status, 0);
    write_old_output(folder / "fixed/out.txt");
    // An immutable folder takes no new file, even from root; its files can
    // still be written.
    if (run_shell("chattr +i fixed", folder.path()).status != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    const auto run = run_tool({"in.txt", "fixed/out.txt"}, folder.path());
    run_shell("chattr -i fixed", folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder / "fixed/out.txt"), read_file(folder / "expected.txt"));
}

TEST_F(SafeOutput, SignalsLeaveTheOutputAsItWas)
{
    SKIP_FOR_WINDOWS_PROGRAM("POSIX signals and FIFOs");
#ifdef QORVALEN_THREAD_SANITIZED
    // That runtime takes every signal first and hands it on later, and now
    // and then fails on one itself (a segmentation fault in place of the
    // signal sent); the normal and address-sanitized runs test the tool.
    GTEST_SKIP() << "the thread sanitizer's runtime delivers the signals";
#endif
    const std::string rows = long_table(1);
    // Every signal sent to end a process whose default does so; SIGKILL cannot
    // be caught, and SIGXFSZ is left to make a too-large write fail.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                    SIGXCPU, SIGABRT}) {
        write_old_output(folder / "out.txt");
        fs::remove(folder / "feed");
        ASSERT_EQ(mkfifo((folder / "feed").c_str(), 0600), 0);
        const int null = open("/dev/null", O_WRONLY);
        const pid_t child = test_support::start_tool({"feed", "out.txt"}, folder.path(), -1, null, null);
        close(null);
        // Half the table, and the FIFO held open: the tool waits for more.
        const int feed = open((folder / "feed").c_str(), O_WRONLY);
        ASSERT_GE(feed, 0);
        const std::string half = rows.substr(0, rows.size() / 2);
        ASSERT_EQ(write(feed, half.data(), half.size()), static_cast<ssize_t>(half.size()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!test_support::writes_new_file(child, folder.path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(test_support::writes_new_file(child, folder.path())) << "no new file was being written";
        kill(child, signal_number);
        const int status = test_support::wait_for(child);
        close(feed);
        EXPECT_EQ(status, 128 + signal_number) << signal_number;
        EXPECT_EQ(read_file(folder / "out.txt"), old_output) << signal_number;
        EXPECT_TRUE(leftovers().empty()) << signal_number;
    }
}

// A bus error that another process sends, rather than one raised by a page
// of a file shown in memory that the file lost, ends the run as it would
// any program: the tool's handler for lost pages must not swallow it. The
// table is read a byte a block, so that the run lasts.
TEST_F(SafeOutput, BusErrorSentToARunThatShowsItsFileEndsIt)
{
    SKIP_FOR_WINDOWS_PROGRAM("POSIX signals");
    write_file(folder / "in.txt", long_table(15));
    write_old_output(folder / "out.txt");
    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = test_support::start_binary(test_support::tool_command(), {"in.txt", "out.txt"},
                                                   folder.path(), null, null,
                                                   {"QORVALEN_THREADS=1", "QORVALEN_BLOCK_BYTES=1"});
    close(null);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!test_support::writes_new_file(child, folder.path()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(test_support::writes_new_file(child, folder.path())) << "no new file was being written";
    kill(child, SIGBUS);
    EXPECT_EQ(test_support::wait_for(child), 128 + SIGBUS);
    EXPECT_EQ(read_file(folder / "out.txt"), old_output);
    EXPECT_TRUE(leftovers().empty());
}

// A run killed outright, which no handler of its own sees, while the table
// still comes through a pipe: the new file goes with the process, on Linux
// as it has no name yet, on Windows as it is marked to be deleted when its
// handle closes. Wine closes a killed program's handles soon after it ends.
// An interrupted one (SIGINT, which Wine passes on as Ctrl-C to the Windows
// program's console handler) ends with the status a shell shows for it.
TEST_F(SafeOutput, KilledOrInterruptedRunLeavesNothingBehind)
{
    const std::string rows = long_table(1);
    const std::string half = rows.substr(0, rows.size() / 2);
    for (const int signal_number : {SIGKILL, SIGINT}) {
        write_old_output(folder / "out.txt");
        // Half the table, and the pipe held open: the run cannot finish.
        const auto ended = test_support::end_while_writing(half, {"-", "out.txt"}, folder.path(), signal_number);
        EXPECT_TRUE(ended.was_writing) << "no new file was being written: " << signal_number;
        EXPECT_EQ(ended.status, 128 + signal_number);
        EXPECT_TRUE(leftovers().empty()) << signal_number;
        EXPECT_EQ(read_file(folder / "out.txt"), old_output) << signal_number;
    }
}

TEST_F(SafeOutput, BrokenConsolePipeLeavesTheOutputAsItWas)
{
    // Standard output is a pipe whose reader has gone before the tool
    // starts; the run ends by SIGPIPE also when its caller left SIGPIPE
    // ignored, which the tool would otherwise inherit (the Windows program
    // ends with SIGPIPE's status either way).
    for (const bool ignored : {false, true}) {
        for (const int years : {0, 3}) {
            const std::string where = (ignored ? "SIGPIPE ignored, " : "") + std::to_string(years) + " years";
            write_file(folder / "in.txt", years == 0 ? table : long_table(years));
            write_old_output(folder / "out.txt");
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            close(ends[0]);
            const int null = open("/dev/null", O_WRONLY);
            struct sigaction left {};
            struct sigaction ignore {};
            ignore.sa_handler = ignored ? SIG_IGN : SIG_DFL;
            sigaction(SIGPIPE, &ignore, &left);
            const pid_t child = test_support::start_tool({"in.txt", "out.txt"}, folder.path(), -1, ends[1], null);
            sigaction(SIGPIPE, &left, nullptr);
            close(ends[1]);
            close(null);
            EXPECT_EQ(test_support::wait_for(child), 128 + SIGPIPE) << where;
            EXPECT_EQ(read_file(folder / "out.txt"), old_output) << where;
            EXPECT_TRUE(leftovers().empty()) << where;
        }
    }
}

} // namespace
