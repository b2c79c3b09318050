// platform/: every call into the operating system, behind one header, with
// one implementation per system. Everything above it is portable C++.
//
// Calls that fail return a failure, built at the call: the step, the file
// and the system's reason. error_text() turns an error number into the
// system's words.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace qorvalen::platform {

// 0. What went wrong, and how a run ends.

// The system's words for an error number.
std::string error_text(int error);

// What a caller may need to know of why a call failed, beyond its words.
enum class failure_kind {
    other,
    missing,     // no file or folder of that name
    refused,     // this user may not do it, or the file system is read-only
    pipe_closed, // the pipe's reader has gone
};

// What went wrong with a file: the step that failed ("open", "read",
// "write", "replace"), the file as the command line names it, and the
// system's error number, or the tool's own words where no call failed.
struct failure {
    const char* step = "";
    std::string file;
    int error = 0;
    std::string words;

    // Why it failed, in words.
    std::string reason() const { return words.empty() ? error_text(error) : words; }
    // Which of the kinds a caller asks about it is, as the system's error
    // tells it (on Windows, the POSIX error that its own is taken for).
    failure_kind kind() const noexcept
    {
        switch (error) {
        case ENOENT:
            return failure_kind::missing;
        case EACCES:
        case EPERM:
        case EROFS:
            return failure_kind::refused;
        case EPIPE:
            return failure_kind::pipe_closed;
        default:
            return failure_kind::other;
        }
    }
};
// The failure of a step on a file, for the system's error number error:
// how the calls build theirs where they refuse a file themselves.
inline failure failure_of(const char* step, std::string file, int error)
{
    return {.step = step, .file = std::move(file), .error = error, .words = {}};
}
// The failure of the call just made, as errno tells it: how the calls
// build theirs.
inline failure failure_of(const char* step, std::string file)
{
    return failure_of(step, std::move(file), errno);
}
// The failure of a step for want of memory, in the system's words.
inline failure failure_for_want_of_memory(const char* step)
{
    return {step, {}, ENOMEM, {}};
}

// How a run ends: its exit status and its closing words for standard
// output and standard error.
struct run_ending {
    int status = 0;
    std::string out;
    std::string err;
};
// Writes a run's closing words, each to its stream: those for standard
// output to the console, the stream that shows the console text.
inline void say_closing_words(const run_ending& ending, std::FILE* console) noexcept
{
    std::fputs(ending.out.c_str(), console);
    std::fputs(ending.err.c_str(), stderr);
}

// 1. Reading files.

// The descriptors of standard input and standard output.
int standard_input() noexcept;
int standard_output() noexcept;
// Opens a file for reading. Returns its descriptor, or the failure to open
// it ("open", the path); a folder fails with EISDIR.
result<int> open_for_reading(const std::string& path);
// Reads what the descriptor has now, up to size bytes, waiting only until
// there is something, from offset on when it is 0 or more (which leaves the
// descriptor's own position alone, so threads may share it), else from
// where it stands. A read broken off by a signal is tried again. Returns
// the count, 0 at the end, or the failure ("read", no file named).
result<std::size_t> read_some(int descriptor, char* bytes, std::size_t size, std::int64_t offset) noexcept;
// Asks for a larger buffer in a pipe read from (other files are left as
// they are), so that its writer and its reader take turns less often.
void widen_pipe(int descriptor) noexcept;
// Waits up to the milliseconds given (0: not at all) until reading the
// descriptor would not wait: bytes are there, or it came to its end or a
// failure. Tells whether it would not. A file never waits.
bool wait_for_input(int descriptor, int milliseconds) noexcept;
// Closes a descriptor read from.
void close(int descriptor) noexcept;
// Shows size bytes of the regular file open on a descriptor in memory, read
// only, from offset on, a multiple of map_granularity(), without copying
// them: the bytes of the last page past the file's end read as 0, and the
// stretch must not reach past that page. Returns their start, or the
// failure where they cannot be shown so (on Windows they never are).
// Pages the file loses while they are shown, cut shorter by another
// process, read as 0 rather than end the process; unmap_file() tells it.
result<const char*> map_file(int descriptor, std::int64_t offset, std::size_t size) noexcept;
// The failure of reading (EIO) when the file lost bytes of the stretch
// shown from start on: another process cut it shorter.
std::optional<failure> mapped_bytes_lost(const char* start) noexcept;
// Ends the showing of such a stretch. Returns that failure when the file
// lost bytes of it meanwhile.
std::optional<failure> unmap_file(const char* start, std::size_t size) noexcept;
// The failure of reading a file that lost bytes shown in memory: another
// process cut it shorter (EIO).
inline failure lost_bytes_failure()
{
    return {"read", {}, EIO, {}};
}
// The multiple of which a stretch shown in memory starts, and a page: the
// stretch's last page holds what is readable past the file's end.
std::size_t map_granularity() noexcept;
std::size_t page_size() noexcept;

// 2. What a file is.

// A pipe is a pipe or FIFO that the system tells apart from others (not on
// Windows, where it is other).
enum class file_kind { missing, regular, folder, pipe, other };

// A file's kind, size, last write and identity: two names of one file have
// the same identity.
struct file_status {
    file_kind kind = file_kind::missing;
    std::int64_t size = 0;
    // When the file was last written, in the system's finest steps (the
    // nanoseconds of st_mtim on POSIX, the 100 ns of the last-write FILETIME
    // on Windows): only compared with another status of the same file.
    std::int64_t modified = 0;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t links = 0; // names the file has

    // Tells whether both are one file on a disk or one pipe: devices and
    // missing files have no identity to compare.
    bool same_file_as(const file_status& other) const noexcept
    {
        const auto known = [](file_kind k) {
            return k == file_kind::regular || k == file_kind::folder || k == file_kind::pipe;
        };
        return known(kind) && known(other.kind) && device == other.device && file == other.file;
    }
};

// The status of an open descriptor; kind missing when it cannot be had.
file_status status_of(int descriptor) noexcept;
// The status of the file a path names, its links followed; kind missing
// when there is none (errno says why).
file_status status_of(const std::string& path) noexcept;
// Follows the symbolic links of path to the file they name, which may not
// exist yet: replacing that file keeps the links. A link whose text is no
// path, as a descriptor's link names a pipe ("/dev/stdout", "/dev/fd/3"),
// is the name of its file. Returns that file's path, or an "open" failure
// on path: an empty path names no file (missing), links may run in a
// circle or too deep (ELOOP), or a link cannot be read.
result<std::string> follow_links(const std::string& path);

// 3. Writing files.
//
// A failure of these calls names the path it was given; one on a
// descriptor names no file, which its caller names.

// Writes all the bytes as they are, however the system splits them: on
// Windows past the runtime's text mode, so that standard output, in it,
// takes a table's CR LF undoubled. Returns a "write" failure when a write
// failed.
std::optional<failure> write_all(int descriptor, const char* bytes, std::size_t count) noexcept;
// Opens an existing file for writing, without emptying it; a folder fails
// as one (EISDIR). Returns its descriptor or an "open" failure.
result<int> open_for_writing(const std::string& path);
// Opens a file for writing, creating it with 0666 less the umask when it is
// missing, without emptying it. Returns its descriptor or an "open" failure.
result<int> open_or_create_for_writing(const std::string& path);
// Empties an open regular file, the last step of opening it to be written
// anew. Returns an "open" failure when that failed.
std::optional<failure> empty_file(int descriptor) noexcept;
// The name of a file in its folder: what follows the path's last separator
// (a slash; on Windows a backslash or a drive's colon too).
std::string file_name_of(const std::string& path);
// The folder of a file: what precedes the path's last separator, "." when
// it has none (on Windows a drive's "C:" too).
std::string folder_of(const std::string& path);
// Tells whether the name of the file at path is no longer than its folder
// takes (its file system's NAME_MAX on POSIX, its volume's longest name on
// Windows): a longer one fails only when a file is given it. Returns an
// "open" failure (ENAMETOOLONG) when it is longer.
std::optional<failure> name_fits_folder(const std::string& path);
// Creates a new, empty file in the folder of path, for writing, that no end
// of the run leaves behind, a kill among them, until keep_new_file() keeps
// it: on Linux a file without a name where the file system can make one
// (created is left empty), on Windows one deleted when its descriptor
// closes; else (on Linux) a file of a unique name, which the ending signals
// remove. Its name begins with name_start (cut short where the folder's
// names would be too long) and created is set to its path. One that
// replaces a file, whose attributes it is given next, is for its owner
// alone until then; any other gets what the system gives a new file, as a
// shell's > makes one: 0666 less the umask, or the folder's default access
// control list. Returns its descriptor, or an "open" failure on path; a
// folder that refuses the new file fails as refused.
result<int> create_file_beside(const std::string& path, const std::string& name_start, bool replaces,
                               std::string& created);
// Makes such a file outlast its descriptor: gives one without a name a
// unique name beside path, as create_file_beside() names one, and sets
// created to it; takes away the mark that would delete it on closing.
// Returns a "replace" failure on path when that failed.
std::optional<failure> keep_new_file(int descriptor, const std::string& path, const std::string& name_start,
                                     std::string& created);
// Gives a new file the permission bits, owner and extended attributes (the
// user's, and the POSIX access control lists) of an existing one, as far as
// this user may set them.
void copy_file_attributes(int from_descriptor, int to_descriptor) noexcept;
// Starts writing a stretch of a file to the disk, without waiting for it,
// where the system can: a flush_to_disk() later then waits for less.
void start_writing_to_disk(int descriptor, std::int64_t offset, std::int64_t length) noexcept;
// Makes what was written to the file reach the disk. Returns a "write"
// failure when that failed.
std::optional<failure> flush_to_disk(int descriptor) noexcept;
// Makes the folder of path keep on disk the names given in it so far.
void flush_folder_of(const std::string& path) noexcept;
// Closes a descriptor written to. Returns a "write" failure when closing
// failed: its last writes may not have reached the file.
std::optional<failure> close_written(int descriptor) noexcept;
// Tells whether this user may give the name of the existing file at path
// to another file: not in a folder with the sticky bit (as /tmp has) where
// neither the file nor the folder is the user's, but for the administrator.
bool may_replace(const std::string& path) noexcept;
// Gives the file at from the name to, replacing the file of that name in
// one step. Returns a "replace" failure on to when that failed.
std::optional<failure> replace_file(const std::string& from, const std::string& to);
// Removes a file's name. Safe to call from a signal handler.
void remove_file(const char* path) noexcept;

// 4. The process.

// The command line's words in UTF-8, the program's name first: argv itself
// where the system hands it over so, the wide command line elsewhere.
std::vector<std::string> command_line(int argc, char** argv);
// Makes the console show UTF-8 text as such, where that needs saying.
void prepare_console() noexcept;
// Ends the run as closed says, the new file removed, when writing to the
// console (the stream that shows the console text) failed because its pipe
// was closed: where no signal does so already.
void end_if_console_pipe_broken(std::FILE* console, const run_ending& closed) noexcept;
// Opens the null device on each of the standard descriptors that is closed,
// so that no file opened later takes its number; tells whether standard
// output was one of them.
bool open_closed_standard_descriptors() noexcept;
// Tells whether a stream, or a descriptor, is a terminal.
bool is_terminal(std::FILE* stream) noexcept;
bool is_terminal(int descriptor) noexcept;
// The processors this process may run on.
int usable_processors() noexcept;
// Tells whether the commands this tool suggests are for Windows, which has
// none of the POSIX tools (zcat, unzip, iconv, tr): PowerShell, tar and
// 7-Zip stand in for them there.
bool suggests_windows_commands() noexcept;
// The path as the system names the file it makes there: on Windows without
// the dots and blanks that end its last part, which Windows drops
// (`out.gz.` makes `out.gz`); elsewhere as it is.
std::string name_as_stored(std::string_view path);
// 5. Signals that end the process.

// Makes every signal that can be caught and whose default ends the process
// (but SIGXFSZ, which makes a too-large write fail instead) remove the file
// named by set_file_to_remove() before it ends the process the usual way.
// A signal the caller had ignored (as nohup does) stays ignored, but for a
// broken pipe, which the console's reader sends. Where the console's user
// ends the run without a signal (Ctrl-C on Windows), it ends as
// interrupted says, its closing words on the console given.
void remove_file_on_ending_signals(const run_ending& interrupted, std::FILE* console);
// Names the file those signals remove, or none for nullptr. The text must
// live until it is replaced.
void set_file_to_remove(const char* path) noexcept;

// Leaves those signals to the process's other threads: every thread the
// tool starts calls it first, so that they end the run on its main thread,
// as they do where there is no other (and as the thread sanitizer needs).
void leave_ending_signals_to_the_main_thread() noexcept;

// Holds those signals back while it lives, so that the file to remove and
// the files on disk change together.
class ending_signals_held {
public:
    ending_signals_held() noexcept;
    ~ending_signals_held();
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;

private:
    alignas(8) unsigned char before_[128]; // the signal mask to restore
};

} // namespace qorvalen::platform
