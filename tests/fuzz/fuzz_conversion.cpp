// Runs the whole tool, front end included, on fuzzer-made input, with one
// thread and with several, from a file and through a pipe. The first three
// bytes choose the command line, the rest is the input table:
//   byte 0: how many arguments (0 to 5), and whether the output names the input
//   byte 1: the header row count argument (a small number, or a word)
//   byte 2: the column count argument (a small number, or a word)

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

int qorvalen_main(int argc, char** argv);

namespace {

std::filesystem::path folder;
// A table that a pipe holds whole, written before the tool reads it.
constexpr std::size_t pipe_bytes = 65536;

std::string count_argument(std::uint8_t choice, int offset)
{
    if (choice >= 250)
        return "x";
    return std::to_string(static_cast<int>(choice % 16) - offset);
}

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A folder of its own, so that parallel fuzz jobs do not share files.
    std::string pattern = (std::filesystem::temp_directory_path() / "qorvalen-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    folder = pattern;
    // The console output is not what is tested here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

// Runs the tool once with the threads, chunk size and read block size given
// (a size of 0: the default) on the files of the case, and checks what every
// run must keep to. Returns the status and the output's bytes.
std::pair<int, std::string> run_once(std::vector<std::string> arguments, const std::string& table,
                                     bool output_is_input, int threads, int chunk_bytes, int block_bytes)
{
    const std::filesystem::path input_path = folder / "in.txt";
    const std::filesystem::path output_path = folder / "out.txt";
    // An output from an earlier run, which a failing run must leave alone.
    const std::string earlier_output = "an earlier table\r\n";
    if (!output_is_input) {
        std::ofstream file(output_path, std::ios::binary | std::ios::trunc);
        file << earlier_output;
    }
    setenv("QORVALEN_THREADS", std::to_string(threads).c_str(), 1);
    setenv("QORVALEN_CHUNK_BYTES", chunk_bytes > 0 ? std::to_string(chunk_bytes).c_str() : "", 1);
    setenv("QORVALEN_BLOCK_BYTES", block_bytes > 0 ? std::to_string(block_bytes).c_str() : "", 1);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The tool makes the signals that end a process remove its new file;
    // libFuzzer's own handlers, which report a failing case, come back after.
    struct sigaction saved[32];
    for (int signal_number = 1; signal_number < 32; ++signal_number)
        sigaction(signal_number, nullptr, &saved[signal_number]);
    const int status = qorvalen_main(static_cast<int>(arguments.size()), argv.data());
    for (int signal_number = 1; signal_number < 32; ++signal_number)
        sigaction(signal_number, &saved[signal_number], nullptr);
    std::fflush(stdout);
    if (status < 0 || status > 5)
        std::abort();
    // An output that is the input is refused without touching it.
    if (output_is_input && arguments.size() >= 3 && read_bytes(input_path) != table)
        std::abort();
    // A run that fails before converting leaves an existing output as it was.
    if (!output_is_input && status >= 1 && status <= 3 && read_bytes(output_path) != earlier_output)
        std::abort();
    // No run leaves its new file behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".qorvalen-") != std::string::npos)
            std::abort();
    return {status, read_bytes(output_path)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string input_path = (folder / "in.txt").string();
    const bool output_is_input = (data[0] & 0x80) != 0;
    const std::string output_path = output_is_input ? input_path : (folder / "out.txt").string();
    const std::string table(reinterpret_cast<const char*>(data) + 3, size - 3);
    {
        std::ofstream file(input_path, std::ios::binary | std::ios::trunc);
        file.write(table.data(), static_cast<std::streamsize>(table.size()));
    }
    std::vector<std::string> arguments = {"qorvalen", input_path, output_path, count_argument(data[1], 3),
                                          count_argument(data[2], 3), "extra"};
    arguments.resize(static_cast<std::size_t>(data[0] % 6) + 1);

    // One thread, then three with chunks and read blocks of a few bytes,
    // chosen by the case: the same status and output bytes.
    const int chunk_bytes = 1 + (data[1] ^ data[2]) % 48;
    const int block_bytes = 1 + (data[1] + data[2]) % 13;
    const auto one = run_once(arguments, table, output_is_input, 1, 0, 0);
    const auto shared = run_once(arguments, table, output_is_input, 3, chunk_bytes, block_bytes);
    if (one != shared)
        std::abort();
    // The table through a pipe on standard input, read once into chunks in
    // memory: the same again.
    if (!output_is_input && arguments.size() >= 2 && table.size() <= pipe_bytes) {
        int ends[2];
        if (pipe(ends) != 0)
            std::abort();
        if (write(ends[1], table.data(), table.size()) != static_cast<ssize_t>(table.size()))
            std::abort();
        close(ends[1]);
        const int saved_input = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        std::vector<std::string> piped = arguments;
        piped[1] = "-";
        const auto through_pipe = run_once(piped, table, false, 3, chunk_bytes, block_bytes);
        dup2(saved_input, STDIN_FILENO);
        close(saved_input);
        if (through_pipe != one)
            std::abort();
    }
    return 0;
}
