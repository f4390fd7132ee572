#include "core/textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace vextrel {

namespace {

std::string systemError(int error)
{
    return std::generic_category().message(error);
}

std::filesystem::path temporaryBeside(const std::filesystem::path &path)
{
    // Short, so that it fits wherever the target's own name fits.
    static std::mt19937_64 random {std::random_device {}()};
    char name[32];
    std::snprintf(name, sizeof name, ".vextrel-%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return path.parent_path() / name;
}

} // namespace

Status readFileBytes(const std::filesystem::path &path, std::string &bytes)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Status::failure(path.string(), "is a folder, not a file");
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Status::failure(path.string(), "cannot open: " + systemError(errno));
    bytes.clear();
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file);
    const int error = errno;
    std::fclose(file);
    if (failed)
        return Status::failure(path.string(), "cannot read: " + systemError(error));
    return Status::success();
}

std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    lines.reserve(bytes.size() / 8 + 1);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = bytes.size();
        std::size_t cut = end;
        if (!last && cut > start && bytes[cut - 1] == '\r')
            --cut;
        lines.push_back(bytes.substr(start, cut - start));
        start = end + 1;
    }
    return lines;
}

Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    const std::string name = path.string();
    if (path.filename().empty())
        return Status::failure(name, "no file name given");
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Status::failure(name, "is a folder, not a file");

    const auto temporary = temporaryBeside(path);
    // "x": never reuse a file someone else created under the same name.
    std::FILE *file = std::fopen(temporary.c_str(), "wbx");
    if (!file)
        return Status::failure(name, "cannot create the file: " + systemError(errno));

    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    if (std::fflush(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::filesystem::remove(temporary, ec);
        return Status::failure(name, "cannot write the file: " + systemError(error));
    }

    // Keep the permissions of the file being replaced.
    const auto oldStatus = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(oldStatus))
        std::filesystem::permissions(temporary, oldStatus.permissions(), ec);

    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return Status::failure(name, "cannot replace the file: " + ec.message());
    }
    return Status::success();
}

} // namespace vextrel
