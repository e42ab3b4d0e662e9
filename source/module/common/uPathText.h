#pragma once
// Conversions between QString and std::filesystem::path. File names on Linux are bytes, read
// and written as UTF-8 here, the same rule Qt's own file classes follow.

#include <QString>

#include <filesystem>

inline std::filesystem::path QStringToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

inline QString PathToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.native());
}
