// Starting the tool and waiting for it: POSIX processes, for the tests that
// run it.
#include "support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// Quotes a text for the shell.
std::string shell_word(const std::string& text)
{
    // Inside single quotes the shell takes every character as it is, except the quote itself,
    // which has to close the quoting, stand escaped and open it again: it's becomes 'it'\''s'. An
    // empty text gives '', which still counts as a word.
    std::string result = "'";
    for (char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

// Reads a Windows program's CR LF line ends as "\n".
std::string unix_line_ends(std::string text)
{
    std::string result;
    // Only a CR directly before an LF is dropped. A lone CR stays, so "a\r\r\n" becomes "a\r\n"
    // and a stray one still shows in a comparison.
    for (std::size_t at = 0; at < text.size(); ++at)
        if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n'))
            result += text[at];
    return result;
}

} // namespace

namespace {

// Returns the status as a shell gives it: the exit status, or 128 plus the
// number of the signal that ended the process.
int shell_status(int raw)
{
    // raw is the status word from a wait call or std::system, not an exit code. A process ended by
    // signal 9 gives 137; a status that is neither an exit nor a signal gives -1.
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

// Reads and removes the files the output went to.
void collect(tool_run& result, const std::filesystem::path& out, const std::filesystem::path& err, bool windows)
{
    // The process must have been waited for before this, or the files may still be growing.
    result.out = read_file(out);
    result.err = read_file(err);
    if (windows) {
        result.out = unix_line_ends(result.out);
        result.err = unix_line_ends(result.err);
    }
    // Removed so that the capture files do not lie among the files a test looks for in its folder.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

} // namespace

tool_run run_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  const std::vector<std::string>& settings)
{
    return run_binary(tool_command(), arguments, folder, settings);
}

pid_t start_binary(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, int out, int err, const std::vector<std::string>& settings,
                   int in)
{
    // Copies, because execvp and putenv take pointers to modifiable characters. They are made
    // before the fork, which leaves the child little to do before it becomes the tool.
    std::vector<std::string> environment = settings;
    std::vector<std::string> words = command;
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here on. The null
    // pointer added after the loop is how execvp finds the end.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // dup2 gives descriptors 0, 1 and 2 without the close-on-exec flag, so they stay open in
        // the tool even when the originals are marked to close.
        const int in_fd = in >= 0 ? in : open("/dev/null", O_RDONLY);
        if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        // putenv keeps the pointer it is given instead of copying the text, so the strings have to
        // live until execvp has taken the environment over.
        for (std::string& setting : environment)
            putenv(setting.data());
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit skips the exit handlers and stream buffers copied
        // from the parent, whose pending output would otherwise be written twice. The parent sees
        // status 127, as a shell reports a command it cannot find.
        _exit(127);
    }
    if (child < 0)
        throw std::runtime_error("cannot start the tool");
    return child;
}

pid_t start_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int in, int out,
                 int err)
{
    // The descriptors change places: in comes first here but last in start_binary(). All are plain
    // ints, so the compiler would not notice a mix-up.
    return start_binary(tool_command(), arguments, folder, out, err, {}, in);
}

bool writes_new_file(pid_t child, const std::filesystem::path& folder)
{
    if (!leftovers(folder).empty())
        return true;
    // A file without a name shows in its descriptor's link as its folder's
    // path, a name the system makes up, and " (deleted)".
    const std::string start = std::filesystem::canonical(folder).string() + "/";
    const std::string end = " (deleted)";
    // Takes the errors of a child that has already ended or a descriptor closed since it was
    // listed. Opening the list or reading the link then gives nothing, which matches no file.
    std::error_code unreadable;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", unreadable)) {
        // The link holds a resolved path, which is why start was made canonical: a folder reached
        // through a symbolic link would not match otherwise.
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        // The size test asks for at least one character between start and end. For the folder
        // /tmp/t, the target "/tmp/t/#42 (deleted)" matches.
        if (target.rfind(start, 0) == 0 && target.size() > start.size() + end.size() &&
            target.compare(target.size() - end.size(), end.size(), end) == 0)
            return true;
    }
    return false;
}

ended_run end_while_writing(const std::string& first_bytes, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder, int signal_number)
{
    int feed[2];
    if (pipe2(feed, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = start_tool(arguments, folder, feed[0], null, null);
    close(feed[0]);
    close(null);
    const auto ignored = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(feed[1], first_bytes.data(), first_bytes.size()), static_cast<ssize_t>(first_bytes.size()));
    std::signal(SIGPIPE, ignored);
    ended_run ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(ended.was_writing = writes_new_file(child, folder)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, signal_number);
    ended.status = wait_for(child);
    close(feed[1]);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!leftovers(folder).empty() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ended;
}

int wait_for(pid_t child, long* peak_memory_kib)
{
    int raw = 0;
    rusage resources{};
    // This also reaps the child, so it can be waited for once only; a second call throws. wait4
    // reports the usage of this child, where getrusage would mix in children that ended earlier.
    if (wait4(child, &raw, 0, &resources) != child)
        throw std::runtime_error("cannot wait for the tool");
    if (peak_memory_kib != nullptr)
        *peak_memory_kib = resources.ru_maxrss;
    return shell_status(raw);
}

namespace {

// Starts a build of the tool as start_binary does, its standard output and
// error going to the files collect() reads.
pid_t start_captured(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const std::vector<std::string>& settings, int in)
{
    // O_TRUNC clears the output of an earlier run. The names are fixed, so two captured runs must
    // not share a folder at the same time.
    const int out_fd = open((folder / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = open((folder / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0 || err_fd < 0)
        throw std::runtime_error("cannot capture the tool's output");
    const pid_t child = start_binary(command, arguments, folder, out_fd, err_fd, settings, in);
    // The child has its own copies by now; keeping these open would use up descriptors over many
    // runs.
    close(out_fd);
    close(err_fd);
    return child;
}

} // namespace

tool_run run_binary(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, const std::vector<std::string>& settings)
{
    const pid_t child = start_captured(command, arguments, folder, settings, -1);
    tool_run result;
    result.status = wait_for(child, &result.peak_memory_kib);
    // Line ends are converted only when the command is the configured program; the output of
    // another build is kept byte for byte.
    collect(result, folder / ".stdout", folder / ".stderr", command == tool_command() && testing_windows_program());
    return result;
}

tool_run run_piped(const std::string& input, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::vector<std::string>& settings)
{
    // Builds a line such as cat 'in.txt' | env 'A=1' "$QORVALEN" '-'. env gives the settings to
    // the tool and not to cat, and "$QORVALEN" is left out of shell_word() because bash has to
    // expand it.
    std::string command = "cat " + shell_word(input) + " | env";
    for (const std::string& setting : settings)
        command.append(" ").append(shell_word(setting));
    command += " \"$QORVALEN\"";
    for (const std::string& argument : arguments)
        command.append(" ").append(shell_word(argument));
    // The status is that of the pipeline's last command, the tool; a failing cat does not show in
    // it. Peak memory is not measured this way and stays 0.
    return run_shell(command, folder);
}

held_open_run run_piped_held_open(const std::string& input, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder, const std::vector<std::string>& settings)
{
    const std::string bytes = read_file(folder / input);
    if (bytes.size() > PIPE_BUF)
        throw std::runtime_error("the file held in an open pipe is larger than a pipe's atomic write");
    int feed[2];
    // O_CLOEXEC keeps the write end out of the child. If the tool inherited it, the pipe would
    // never reach its end, even after the writer here closed it.
    if (pipe2(feed, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the pipe that feeds the tool");
    const pid_t child = start_captured(tool_command(), arguments, folder, settings, feed[0]);
    // The read end is still open here, so the write never meets a closed
    // pipe, and the bytes fit in its buffer, so it never waits.
    const bool written = write(feed[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // From here on only the tool can hold the read end.
    close(feed[0]);
    held_open_run result;
    int raw = 0;
    rusage resources{};
    constexpr int guard_steps = 6000; // of 10 ms: a minute
    for (int step = 0; step < guard_steps && !result.ended_by_itself; ++step) {
        // With WNOHANG, wait4 returns 0 while the child runs and its id once it has ended, which
        // reaps it and fills raw and resources.
        result.ended_by_itself = wait4(child, &raw, WNOHANG, &resources) == child;
        if (!result.ended_by_itself)
            usleep(10 * 1000);
    }
    // Closing the write end gives a tool that is still reading its end of file, so the blocking
    // wait below can finish. That wait is skipped when the loop has already reaped the child.
    close(feed[1]);
    if (!result.ended_by_itself && wait4(child, &raw, 0, &resources) != child)
        throw std::runtime_error("cannot wait for the tool");
    // Checked only after the child has been reaped, so that a failed write leaves no process
    // behind.
    if (!written)
        throw std::runtime_error("cannot write the file into the pipe");
    result.run.status = shell_status(raw);
    result.run.peak_memory_kib = resources.ru_maxrss;
    collect(result.run, folder / ".stdout", folder / ".stderr", testing_windows_program());
    return result;
}

tool_run run_shell(const std::string& command, const std::filesystem::path& folder)
{
    const std::filesystem::path out = folder / ".stdout";
    const std::filesystem::path err = folder / ".stderr";
    // The program's words as one, for "$QORVALEN": a script that runs them.
    std::string program = QORVALEN_BINARY;
    // A single word equal to the built binary can be run by its path. Anything else gets a script,
    // since "$QORVALEN" expands to one word: for wine and t.exe it holds exec 'wine' 't.exe' "$@",
    // where "$@" passes the arguments on unsplit. The script stays in the folder after the run.
    if (tool_command().size() > 1 || tool_command().front() != QORVALEN_BINARY) {
        program = (folder / ".program-under-test").string();
        std::string script = "#!/bin/sh\nexec";
        for (const std::string& word : tool_command())
            script.append(" ").append(shell_word(word));
        write_file(program, script + " \"$@\"\n");
        std::filesystem::permissions(program, std::filesystem::perms(0755));
    }
    // Two shells read this. The one std::system starts changes folder, sets QORVALEN and opens the
    // redirections; bash gets the command as a single quoted word, so its pipes and "$QORVALEN"
    // are left for bash to interpret.
    const std::string line = "cd " + shell_word(folder.string()) + " && QORVALEN=" + shell_word(program) +
                             " bash -c " + shell_word(command) + " >" + shell_word(out.string()) + " 2>" +
                             shell_word(err.string()) + " </dev/null";
    tool_run result;
    result.status = shell_status(std::system(line.c_str()));
    collect(result, out, err, testing_windows_program());
    return result;
}

std::string expect_runs_as_one_thread(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                      const std::vector<std::vector<std::string>>& settings)
{
    // The empty values override whatever the environment holds for these two names, so sizes set
    // by the caller do not reach the reference runs.
    const std::vector<std::string> one_thread = {"QORVALEN_THREADS=1", "QORVALEN_CHUNK_BYTES=", "QORVALEN_BLOCK_BYTES="};
    const tool_run one = run_tool(arguments, folder, one_thread);
    // Taken now, because the piped run below writes the same file again.
    const std::string expected = read_file(folder / "out.txt");
    // Through a pipe the table is read once into chunks in memory.
    std::vector<std::string> piped_arguments = arguments;
    // Replaces the input name, so arguments must hold at least that one entry.
    piped_arguments[0] = std::string(1, '-');
    // Kept as a second reference: later piped runs are compared with this one, since only the
    // output, and not the console text or status, is held equal between file and pipe.
    const tool_run one_piped = run_piped("in.txt", piped_arguments, folder, one_thread);
    const std::string expected_piped = read_file(folder / "out.txt");
    EXPECT_TRUE(expected_piped == expected) << "through a pipe, one thread: the output differs";
    for (const std::vector<std::string>& shared_settings : settings) {
        std::string where;
        // Joins the settings with single spaces, such as "A=1 B=2", to name the run in a failure
        // message.
        for (const std::string& setting : shared_settings)
            where.append(where.empty() ? 0 : 1, ' ').append(setting);
        expect_same_run(run_tool(arguments, folder, shared_settings), read_file(folder / "out.txt"), one, expected,
                        where);
        expect_same_run(run_piped("in.txt", piped_arguments, folder, shared_settings), read_file(folder / "out.txt"),
                        one_piped, expected_piped, "through a pipe, " + where);
    }
    return expected;
}

} // namespace test_support
