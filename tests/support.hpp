#pragma once

#include <filesystem>
#include <sys/types.h>
#include <string>
#include <vector>

namespace test_support {

// What the tool prints first on every run, and its usage line.
inline const std::string banner = "inverting specific runoffs from mm/timesteo into timesteps/mm \n";
inline const std::string usage = "usage: qorvalen <runoff_file[mm/timestep]> <inverse runoff> [<headrows{def=auto}>] "
                                 "[<number of data columns{def=auto}>]\n\n";

// What an output holds before a run, to show whether the run kept it.
inline const std::string old_output = "the table of an earlier run\n";

// How many times the memory of a run the sanitizers' shadow memory makes it.
#ifdef QORVALEN_SANITIZED
inline constexpr long sanitizer_memory_factor = 4;
#else
inline constexpr long sanitizer_memory_factor = 1;
#endif

// The program the tests that start the tool run: the words of
// QORVALEN_TEST_PROGRAM when it is set (such as "wine build-windows/qorvalen.exe"),
// else the tool built beside the tests.
const std::vector<std::string>& tool_command();
// Tells whether that program is a Windows one (its last word ends in .exe),
// whose standard output and error end their lines in CR LF, read here as
// "\n".
bool testing_windows_program();

// The formats the program under test reads, as --version names them: those
// its build found, which CMake gives these tests (QORVALEN_COMPRESSED_FORMATS),
// or for another build's program those that QORVALEN_TEST_PROGRAM_FORMATS
// names (the test command takes them from that build's cache).
std::string compressed_formats_read();

// The text of --version of the program under test: its version, the formats
// it reads and writes, and the processor path it takes, the one that
// QORVALEN_VECTOR forces in the tests' environment or else this processor's
// best.
std::string version_text();

// A message as the program under test words it: the commands it suggests
// name qorvalen.exe on Windows, and the Windows tools in place of the POSIX
// ones (7-Zip, tar, PowerShell).
std::string as_program_says(std::string text);

// Returns the text the program under test gives where the systems differ,
// as the commands of their shells do: posix, or windows for the Windows
// program.
std::string shell_text(std::string posix, std::string windows);

// Skips a test that only a POSIX system can have (FIFOs, signals, closed
// descriptors, pseudo-terminals, chattr, extended attributes, the builds
// made for faults) when the program is the Windows one, saying why.
#define SKIP_FOR_WINDOWS_PROGRAM(why) \
    if (test_support::testing_windows_program()) \
    GTEST_SKIP() << "POSIX only, not for the Windows program: " << (why)

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Returns the path of a file in the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Hourly rows for many years, of one column: a table whose conversion takes
// a while and prints thousands of progress marks, and whose output (about
// 180 KB a year) fills many of the tool's blocks and more than a pipe holds.
std::string long_table(int years);

// Writes bytes to a file, replacing it.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Returns a file's bytes.
std::string read_file(const std::filesystem::path& path);

// The names in a folder that hold ".qorvalen-": new files a run left behind.
std::vector<std::string> leftovers(const std::filesystem::path& folder);

// What a run of the built tool showed.
struct tool_run {
    int status = -1;          // exit status, or 128 + the signal that ended it
    std::string out;          // standard output
    std::string err;          // standard error
    long peak_memory_kib = 0; // the process's peak resident memory
};

// Runs the program the tests start (tool_command) with the arguments in the
// folder given, standard input from /dev/null, the settings ("NAME=VALUE")
// added to its environment.
tool_run run_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  const std::vector<std::string>& settings = {});
// Runs another build of the tool the same way: a command of its words.
tool_run run_binary(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, const std::vector<std::string>& settings = {});

// Starts a build of the tool with the arguments in the folder given:
// standard input from the descriptor in (-1: /dev/null), standard output
// and error on the descriptors given, the settings added to its
// environment. Returns the child's process id.
pid_t start_binary(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, int out, int err,
                   const std::vector<std::string>& settings = {}, int in = -1);
// Starts the built tool that way.
pid_t start_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int in, int out,
                 int err);
// Tells whether a child has a new file of a run open in the folder: one
// named as leftovers() finds them, or one without a name.
bool writes_new_file(pid_t child, const std::filesystem::path& folder);
// What a run ended by a signal while it wrote its new file showed: its
// status, and whether it was writing the new file when the signal came.
struct ended_run {
    int status = -1;
    bool was_writing = false;
};
// Starts the program the tests start with the arguments in the folder, the
// first bytes given on its standard input through a pipe held open, so that
// it cannot finish; once it writes its new file (or after a minute), sends
// it the signal, waits for it to end, then for its new file to go (as Wine
// closes a killed program's handles soon after it ends).
ended_run end_while_writing(const std::string& first_bytes, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder, int signal_number);
// Waits for a child to end; returns its status the way a shell gives it, and
// its peak resident memory in peak_memory_kib when asked.
int wait_for(pid_t child, long* peak_memory_kib = nullptr);

// Expects a run to have written output and shown what an earlier run did,
// which wrote expected_output; where names the run in the messages.
void expect_same_run(const tool_run& run, const std::string& output, const tool_run& expected,
                     const std::string& expected_output, const std::string& where);

// Runs a shell command in the folder given, where "$QORVALEN" names the
// program the tests start; returns its status and what it printed.
tool_run run_shell(const std::string& command, const std::filesystem::path& folder);

// Runs the program the tests start as run_tool does, but with the file
// named input given through a pipe on its standard input, which the
// arguments name as "-".
tool_run run_piped(const std::string& input, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::vector<std::string>& settings = {});

// Runs the program the tests start on in.txt in the folder with the
// arguments given ("in.txt" first), from the file and through a pipe, with
// one thread and then with each of the settings given, and expects each run
// to write the bytes, console text, warnings and status of one thread.
// Returns the output of one thread.
std::string expect_runs_as_one_thread(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                      const std::vector<std::vector<std::string>>& settings);

// What a run through a pipe held open showed, and whether the tool ended by
// itself while the pipe's writer was still there.
struct held_open_run {
    tool_run run;
    bool ended_by_itself = false;
};

// Runs the program the tests start as run_piped does, but the pipe's writer
// holds it open after the file, as a writer that has more to do would,
// until the tool ends; only as a guard against a tool that waits for the
// pipe to close, the writer closes it after a minute. The file must be
// small: it goes into the pipe in one write of at most PIPE_BUF (4 KiB).
held_open_run run_piped_held_open(const std::string& input, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder,
                                  const std::vector<std::string>& settings = {});

} // namespace test_support
