// Extracts one archive of many small files with ExtractZipFile and with unzip, several rounds
// each in the same run, and prints the median times and their ratios: against unzip alone and
// against unzip followed by the file-system flush the extraction ends with.

#include "Process.h"
#include "untUnzip.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 2000;
constexpr int Rounds = 5;

std::string FileContent(std::mt19937& random, int index) {
    // Text-like data that deflates as real program files do, 1 to 16 KiB.
    static const char words[][8] = {"alpha ", "beta ", "gamma ", "delta ", "\n", "value=", "42 "};
    std::string text = "file " + std::to_string(index) + "\n";
    const std::size_t size = 1024 + random() % (15 * 1024);
    while (text.size() < size) {
        text += words[random() % 7];
    }
    return text;
}

void BuildArchive(const QString& path) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::mt19937 random(7);
    std::vector<std::string> contents;
    contents.reserve(FileCount);
    for (int i = 0; i < FileCount; ++i) {
        contents.push_back(FileContent(random, i));
        const std::string name = "dir" + std::to_string(i % 20) + "/file" + std::to_string(i);
        zip_source_t* source =
            zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
}

// Runs extract into a fresh folder per round; only the extraction is timed, not the clean-up.
double MedianSeconds(const QString& work, const QString& name,
                     const std::function<bool(const QString&)>& extract) {
    std::vector<double> seconds;
    for (int round = 0; round < Rounds; ++round) {
        const QString target = work + "/" + name + QString::number(round);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = extract(target);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        QDir(target).removeRecursively();
        if (!ok) {
            std::fprintf(stderr, "%s: extraction failed\n", name.toUtf8().constData());
            std::exit(1);
        }
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

bool RunUnzip(const QString& unzip, const QString& archive, const QString& target) {
    const auto ran = platform::process::run(
        {unzip.toStdString(), {"-qo", archive.toStdString(), "-d", target.toStdString()}},
        std::chrono::minutes(10));
    return ran && ran->exitCode == 0;
}

bool RunSync(const QString& sync, const QString& target) {
    const auto ran = platform::process::run({sync.toStdString(), {"-f", target.toStdString()}},
                                            std::chrono::minutes(10));
    return ran && ran->exitCode == 0;
}

}  // namespace

int main() {
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty()) {
        std::fprintf(stderr, "unzip is not installed\n");
        return 1;
    }
    QTemporaryDir work;
    const QString archive = work.filePath("many.zip");
    BuildArchive(archive);

    const double ours = MedianSeconds(work.path(), "ours", [&](const QString& target) {
        const TZipExtractResult result = ExtractZipFile(archive, target);
        return result.IsComplete() && result.Count == FileCount;
    });
    const double theirs = MedianSeconds(work.path(), "unzip", [&](const QString& target) {
        return RunUnzip(unzip, archive, target);
    });
    // The extraction ends with a flush of the file system; unzip does not, so it is also timed
    // followed by the same flush.
    const QString sync = QStandardPaths::findExecutable("sync");
    const double theirsFlushed =
        MedianSeconds(work.path(), "unzip-sync", [&](const QString& target) {
            return RunUnzip(unzip, archive, target) && RunSync(sync, target);
        });
    std::printf("archive: %d files, %lld bytes\n", FileCount,
                static_cast<long long>(QFile(archive).size()));
    std::printf("ExtractZipFile: %.3f s (median of %d)\n", ours, Rounds);
    std::printf("unzip:          %.3f s (median of %d)\n", theirs, Rounds);
    std::printf("unzip + sync -f: %.3f s (median of %d)\n", theirsFlushed, Rounds);
    std::printf("ratio ExtractZipFile / unzip: %.2f\n", ours / theirs);
    std::printf("ratio ExtractZipFile / (unzip + sync -f): %.2f\n", ours / theirsFlushed);
    return 0;
}
