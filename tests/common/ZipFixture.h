#pragma once
// Builds small ZIP archives for the tests with libzip's writer.

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

struct ZipFixtureEntry {
    std::string name;  // a name ending in "/" is a folder entry
    std::string data;
    zip_uint32_t unixMode = 0;  // 0: no Unix attributes
};

inline void WriteZip(const QString& path, const std::vector<ZipFixtureEntry>& entries) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create the test archive " + path.toStdString());
    }
    for (const ZipFixtureEntry& entry : entries) {
        zip_int64_t index = 0;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
        }
        if (index < 0) {
            throw std::runtime_error("cannot add " + entry.name + ": " + zip_strerror(archive));
        }
        if (entry.unixMode != 0) {
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16);
        }
    }
    if (zip_close(archive) != 0) {
        throw std::runtime_error("cannot write the test archive: " +
                                 std::string(zip_strerror(archive)));
    }
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}
