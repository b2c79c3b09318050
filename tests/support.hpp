#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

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

// Writes bytes to a file, replacing it.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Returns a file's bytes.
std::string read_file(const std::filesystem::path& path);

// What a run of the built tool showed.
struct tool_run {
    int status = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Runs the built binary with the arguments in the folder given.
tool_run run_tool(const std::vector<std::string>& arguments, const std::filesystem::path& folder);

} // namespace test_support
