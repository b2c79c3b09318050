#include "output/output_file.hpp"

#include "platform/platform.hpp"

namespace qorvalen {

namespace {

// The failure of a call on the output, named as the run names the output.
std::optional<platform::failure> named(std::optional<platform::failure> failed, const std::string& path)
{
    if (failed)
        failed->file = path;
    return failed;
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
    platform::result<std::string> target = platform::follow_links(path);
    if (!target)
        return target.failed();
    target_ = std::move(*target);
    // A name longer than the folder takes would fail only as the new file
    // takes it, after the whole table: refused now, as a shell's > is.
    if (std::optional<platform::failure> failed = platform::name_fits_folder(target_))
        return named(std::move(failed), path);
    const platform::file_status existing = platform::status_of(target_);
    const bool exists = existing.kind != platform::file_kind::missing;
    // An existing output must be writable as it is, replaced or not; a
    // folder is refused as one.
    int in_place = -1;
    if (existing.kind == platform::file_kind::regular || existing.kind == platform::file_kind::folder) {
        const platform::result<int> opened = platform::open_for_writing(target_);
        if (!opened)
            return named(opened.failed(), path);
        in_place = *opened;
    }
    // A shared folder's sticky bit (as /tmp has) may keep another user's
    // file from being replaced, where it can still be written.
    if (!exists ||
        (existing.kind == platform::file_kind::regular && existing.links == 1 && platform::may_replace(target_))) {
        if (std::optional<platform::failure> failed = open_replacement(in_place); failed || replacing_)
            return failed;
    }
    // In place: the output itself, emptied only when the writing begins.
    if (in_place >= 0) {
        descriptor_ = in_place;
        return std::nullopt;
    }
    const platform::result<int> created = platform::open_or_create_for_writing(target_);
    if (!created)
        return named(created.failed(), path);
    descriptor_ = *created;
    return std::nullopt;
}

std::optional<platform::failure> output_file::open_replacement(int in_place)
{
    platform::ending_signals_held held;
    std::string created;
    const platform::result<int> descriptor =
        platform::create_file_beside(target_, new_file_name_start(target_), in_place >= 0, created);
    if (descriptor) {
        if (in_place >= 0) {
            platform::copy_file_attributes(in_place, *descriptor);
            platform::close(in_place);
        }
        descriptor_ = *descriptor;
        replacing_ = true;
        replacement_ = created;
        if (!replacement_.empty())
            platform::set_file_to_remove(replacement_.c_str());
        return std::nullopt;
    }
    // A folder that refuses a new file for want of the right to make one
    // leaves the output to be written in place; any other failure (a full
    // disk, no free inodes) fails the run.
    if (descriptor.failed().kind() == platform::failure_kind::refused)
        return std::nullopt;
    if (in_place >= 0)
        platform::close(in_place);
    return named(descriptor.failed(), path_);
}

void output_file::open_standard_output(const std::string& name)
{
    path_ = name;
    descriptor_ = platform::standard_output();
    emptied_ = false;
}

std::optional<platform::failure> output_file::begin()
{
    if (replacing_ || !emptied_ || platform::status_of(descriptor_).kind != platform::file_kind::regular)
        return std::nullopt;
    return named(platform::empty_file(descriptor_), path_);
}

std::optional<platform::failure> output_file::commit()
{
    if (!replacing_) {
        std::optional<platform::failure> failed = platform::close_written(descriptor_);
        descriptor_ = -1;
        return named(std::move(failed), path_);
    }
    // A new file reaches the disk before it takes the output's name, and the
    // name after: a power loss leaves the old table or the new one, whole.
    std::optional<platform::failure> failed = platform::flush_to_disk(descriptor_);
    platform::ending_signals_held held;
    // Kept from here on, under a name of its own until it takes the output's.
    if (!failed) {
        failed = platform::keep_new_file(descriptor_, target_, new_file_name_start(target_), replacement_);
        if (!replacement_.empty())
            platform::set_file_to_remove(replacement_.c_str());
    }
    if (std::optional<platform::failure> closing = platform::close_written(descriptor_); closing && !failed)
        failed = std::move(closing);
    descriptor_ = -1;
    if (!failed) {
        failed = platform::replace_file(replacement_, target_);
        if (!failed)
            platform::flush_folder_of(target_);
    }
    if (failed && !replacement_.empty())
        platform::remove_file(replacement_.c_str());
    platform::set_file_to_remove(nullptr);
    replacing_ = false;
    replacement_.clear();
    return named(std::move(failed), path_);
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
