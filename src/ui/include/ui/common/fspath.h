#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

namespace vextrel {

// A file name from a dialog as the path the file routines take, in the
// file system's own encoding.
inline std::filesystem::path toFsPath(const QString &name)
{
#ifdef _WIN32
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

} // namespace vextrel
