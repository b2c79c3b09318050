// A file read front to back from where its descriptor stands: a pipe, a
// terminal or a regular file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorvalen {

// How long a thread waits for input at a time before it looks whether its
// reader still wants it: a pipe whose writer sends nothing then keeps
// nobody waiting.
constexpr int input_wait_milliseconds = 100;

class file_feed {
public:
    static constexpr bool translated = false;

    file_feed() = default;
    explicit file_feed(int descriptor) noexcept : descriptor_(descriptor) {}

    // Returns up to count of the first bytes, before any is read: they are
    // kept to be read again.
    std::string_view first_bytes(std::size_t count);

    std::size_t read(char* bytes, std::size_t size);
    bool wait_until_ready(int milliseconds) const;
    bool ready_without_waiting_for_input() const { return wait_until_ready(0); }
    bool at_cut() const noexcept { return false; }
    int error() const noexcept { return error_; }
    std::string error_text() const;
    std::string bytes_passed_over() const { return {}; }
    int descriptor() const noexcept { return descriptor_; }

private:
    int descriptor_ = -1;
    bool ended_ = false;
    int error_ = 0;
    std::string first_; // the first bytes, kept to give them again
    std::size_t first_given_ = 0;
};

} // namespace qorvalen
