#include "output/output_file.hpp"

#include "platform/platform.hpp"

#include <cerrno>

namespace qorvalen {

namespace {

// Tells whether a folder refuses a new file for want of the right to make
// one, where the output itself can still be written in place; any other
// failure (a full disk, no free inodes) fails the run.
bool refuses_new_files(int error) noexcept
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The name of the new file begins with the output's own, between a full
// stop and ".qorvalen-"; the platform cuts a long one short to fit.
std::string new_file_name_start(const std::string& target)
{
    std::string name(1, '.');
    name.append(platform::file_name_of(target)).append(".qorvalen-");
    return name;
}

} // namespace

output_file::~output_file()
{
    discard();
}

std::optional<platform::failure> output_file::open(const std::string& path)
{
    path_ = path;
    if (path.empty())
        return platform::failure{"open", path, ENOENT, {}};
    if (!platform::follow_links(path, target_))
        return platform::failure_of("open", path);
    // A name longer than the folder takes would fail only as the new file
    // takes it, after the whole table: refused now, as a shell's > is.
    if (!platform::name_fits_folder(target_))
        return platform::failure_of("open", path);
    const platform::file_status existing = platform::status_of(target_);
    const bool exists = existing.kind != platform::file_kind::missing;
    if (existing.kind == platform::file_kind::folder)
        return platform::failure{"open", path, EISDIR, {}};
    // An existing output must be writable as it is, replaced or not.
    int in_place = -1;
    if (existing.kind == platform::file_kind::regular) {
        in_place = platform::open_for_writing(target_);
        if (in_place < 0)
            return platform::failure_of("open", path);
    }
    // A shared folder's sticky bit (as /tmp has) may keep another user's
    // file from being replaced, where it can still be written.
    if (!exists ||
        (existing.kind == platform::file_kind::regular && existing.links == 1 && platform::may_replace(target_))) {
        platform::ending_signals_held held;
        std::string created;
        const int descriptor =
            platform::create_file_beside(target_, new_file_name_start(target_), in_place >= 0, created);
        if (descriptor >= 0) {
            if (in_place >= 0) {
                platform::copy_file_attributes(in_place, descriptor);
                platform::close(in_place);
            }
            descriptor_ = descriptor;
            replacing_ = true;
            replacement_ = created;
            if (!replacement_.empty())
                platform::set_file_to_remove(replacement_.c_str());
            return std::nullopt;
        }
        if (!refuses_new_files(errno)) {
            const platform::failure failed = platform::failure_of("open", path);
            if (in_place >= 0)
                platform::close(in_place);
            return failed;
        }
    }
    // In place: the output itself, emptied only when the writing begins.
    descriptor_ = in_place >= 0 ? in_place : platform::open_or_create_for_writing(target_);
    if (descriptor_ < 0)
        return platform::failure_of("open", path);
    return std::nullopt;
}

void output_file::open_standard_output(const std::string& name)
{
    path_ = name;
    descriptor_ = platform::standard_output();
    emptied_ = false;
}

std::optional<platform::failure> output_file::begin()
{
    if (replacing_ || !emptied_ || platform::status_of(descriptor_).kind != platform::file_kind::regular ||
        platform::empty_file(descriptor_))
        return std::nullopt;
    return platform::failure_of("open", path_);
}

std::optional<platform::failure> output_file::commit()
{
    if (!replacing_) {
        const bool closed = platform::close_written(descriptor_);
        descriptor_ = -1;
        return closed ? std::nullopt : std::optional(platform::failure_of("write", path_));
    }
    // A new file reaches the disk before it takes the output's name, and the
    // name after: a power loss leaves the old table or the new one, whole.
    std::optional<platform::failure> failed;
    if (!platform::flush_to_disk(descriptor_))
        failed = platform::failure_of("write", path_);
    platform::ending_signals_held held;
    // Kept from here on, under a name of its own until it takes the output's.
    if (!failed) {
        if (!platform::keep_new_file(descriptor_, target_, new_file_name_start(target_), replacement_))
            failed = platform::failure_of("replace", path_);
        if (!replacement_.empty())
            platform::set_file_to_remove(replacement_.c_str());
    }
    if (!platform::close_written(descriptor_) && !failed)
        failed = platform::failure_of("write", path_);
    descriptor_ = -1;
    if (!failed) {
        if (platform::replace_file(replacement_, target_))
            platform::flush_folder_of(target_);
        else
            failed = platform::failure_of("replace", path_);
    }
    if (failed && !replacement_.empty())
        platform::remove_file(replacement_.c_str());
    platform::set_file_to_remove(nullptr);
    replacing_ = false;
    replacement_.clear();
    return failed;
}

void output_file::discard() noexcept
{
    if (descriptor_ >= 0)
        platform::close(descriptor_);
    descriptor_ = -1;
    replacing_ = false;
    if (replacement_.empty())
        return;
    platform::ending_signals_held held;
    platform::remove_file(replacement_.c_str());
    platform::set_file_to_remove(nullptr);
    replacement_.clear();
}

} // namespace qorvalen
