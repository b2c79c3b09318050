#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// Quotes a text for the shell.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

} // namespace

temp_folder::temp_folder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qorvalen-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

temp_folder::~temp_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

namespace {

// Returns the status as a shell gives it: the exit status, or 128 plus the
// number of the signal that ended the process.
int shell_status(int raw)
{
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

// Reads and removes the files the output went to.
void collect(tool_run& result, const std::filesystem::path& out, const std::filesystem::path& err)
{
    result.out = read_file(out);
    result.err = read_file(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
}

} // namespace

tool_run run_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  const std::vector<std::string>& settings)
{
    return run_binary(QORVALEN_BINARY, arguments, folder, settings);
}

pid_t start_binary(const std::string& binary, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, int out, int err, const std::vector<std::string>& settings)
{
    std::vector<std::string> environment = settings;
    std::vector<std::string> words = {binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in_fd = open("/dev/null", O_RDONLY);
        if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        for (std::string& setting : environment)
            putenv(setting.data());
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        throw std::runtime_error("cannot start the tool");
    return child;
}

pid_t start_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int out, int err)
{
    return start_binary(QORVALEN_BINARY, arguments, folder, out, err);
}

int wait_for(pid_t child, long* peak_memory_kib)
{
    int raw = 0;
    rusage resources{};
    if (wait4(child, &raw, 0, &resources) != child)
        throw std::runtime_error("cannot wait for the tool");
    if (peak_memory_kib != nullptr)
        *peak_memory_kib = resources.ru_maxrss;
    return shell_status(raw);
}

tool_run run_binary(const std::string& binary, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, const std::vector<std::string>& settings)
{
    const std::filesystem::path out = folder / ".stdout";
    const std::filesystem::path err = folder / ".stderr";
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0 || err_fd < 0)
        throw std::runtime_error("cannot capture the tool's output");
    const pid_t child = start_binary(binary, arguments, folder, out_fd, err_fd, settings);
    close(out_fd);
    close(err_fd);
    tool_run result;
    result.status = wait_for(child, &result.peak_memory_kib);
    collect(result, out, err);
    return result;
}

std::vector<std::string> leftovers(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".qorvalen-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

void expect_same_run(const tool_run& run, const std::string& output, const tool_run& expected,
                     const std::string& expected_output, const std::string& where)
{
    // Compared whole, not printed: the tables may be megabytes long.
    EXPECT_TRUE(output == expected_output) << where << ": the output differs";
    EXPECT_EQ(run.out, expected.out) << where;
    EXPECT_EQ(run.err, expected.err) << where;
    EXPECT_EQ(run.status, expected.status) << where;
}

tool_run run_shell(const std::string& command, const std::filesystem::path& folder)
{
    const std::filesystem::path out = folder / ".stdout";
    const std::filesystem::path err = folder / ".stderr";
    const std::string line = "cd " + quoted(folder.string()) + " && QORVALEN=" + quoted(QORVALEN_BINARY) +
                             " bash -c " + quoted(command) + " >" + quoted(out.string()) + " 2>" +
                             quoted(err.string()) + " </dev/null";
    tool_run result;
    result.status = shell_status(std::system(line.c_str()));
    collect(result, out, err);
    return result;
}

} // namespace test_support
