// The output file, replaced whole at the end of a run that succeeds.
#pragma once

#include "platform/platform.hpp"

#include <optional>
#include <string>

namespace qorvalen {

// The file a run writes its table to. Where it can, that is a new file in
// the output's folder, which takes the output's name only when the run
// ends well, so that a failed or interrupted run leaves the output as it
// was, and where the system can, not even a kill leaves the new file. Where
// a replacement cannot serve (the output is no regular file, has more than
// one name, its folder takes no new file, or keeps its name for another
// user) the output itself is written, as it is emptied when the writing
// begins. Standard output is written as it stands.
class output_file {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file();

    // Prepares to write the file named path; nothing under that name changes
    // yet. Returns why it cannot be written, when it cannot.
    std::optional<platform::failure> open(const std::string& path);
    // Prepares to write standard output, named so in messages: in place and
    // from where it stands, never emptied, as a shell's > or >> left it.
    void open_standard_output(const std::string& name);
    // The descriptor to write the table to.
    int descriptor() const noexcept { return descriptor_; }
    // Tells whether what is written is flushed to disk before it takes the
    // output's name: a new file is.
    bool flushed_at_commit() const noexcept { return replacing_; }
    // Empties an output written in place; called when the writing begins.
    // Returns why it cannot be emptied, when it cannot: it is not opened
    // then, as its old tail would outlast the new table.
    std::optional<platform::failure> begin();
    // Gives the output's name to what was written. Returns why that failed,
    // with the new file removed: writing it ("write") or replacing the
    // output ("replace").
    std::optional<platform::failure> commit();
    // Removes what was written to a new file, leaving the output as it was.
    void discard() noexcept;

private:
    // Makes the new file that replaces the output, given the output opened
    // in place (-1: none, else closed once the new file has its
    // attributes). Returns the failure of making it; where the folder
    // refuses it, none, with the output left to be written in place.
    std::optional<platform::failure> open_replacement(int in_place);

    std::string path_;         // as the run names it
    int descriptor_ = -1;
    std::string target_;       // the file the output's name stands for, links followed
    bool replacing_ = false;   // writing a new file beside it, not the output in place
    bool emptied_ = true;      // written in place, it is emptied first
    std::string replacement_;  // the new file's path, or empty while it has none
};

} // namespace qorvalen
