// An update of an installation from the demo server on loopback: the real launcher's run (its
// fixed pauses set to zero) beside curl downloading the same manifest and archives and unzip
// unpacking them, several rounds each in the same run; prints the medians and their ratio. The
// launcher flushes the unpacked files to disk before it records the update, so the ratio is also
// given against the baseline followed by the same flush ("sync -f").

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "LauncherWorld.h"
#include "Process.h"
#include "ZipFixture.h"

namespace {

constexpr int Rounds = 3;
constexpr int SmallFiles = 800;

// Builds compressible text from a handful of words. It stops at the first word that reaches size,
// so the result can run up to 5 bytes over, which the reserve of 8 extra bytes covers.
std::string TextLike(std::mt19937& random, std::size_t size) {
    static const char words[][8] = {"alpha ", "beta ", "gamma ", "delta ", "\n", "value=", "42 "};
    std::string text;
    text.reserve(size + 8);
    while (text.size() < size) {
        text += words[random() % 7];
    }
    return text;
}

void PrepareUpdate(LauncherWorld& world) {
    // The fixed seed gives every round the same file contents and sizes, which keeps the rounds
    // comparable.
    std::mt19937 random(11);
    world.writeArchive({"big.zip", {{"big.bin", TextLike(random, 32 << 20)}}});
    UpdateArchive many{"many.zip", {}};
    for (int i = 0; i < SmallFiles; ++i) {
        // Spreads the files over ten directories, 80 in each, with requested sizes from 1024 to
        // 16383 bytes. File 37, for example, becomes dir7/file37.
        many.files.push_back({"dir" + std::to_string(i % 10) + "/file" + std::to_string(i),
                              TextLike(random, 1024 + random() % (15 * 1024))});
    }
    world.writeArchive(many);
    world.writeManifest(
        R"({"List":[)"
        R"({"Name":"big","ZipName":"big.zip","UnzipName":"big.bin","Must":true,"Version":"1.0.0"},)"
        R"({"Name":"many","ZipName":"many.zip","UnzipName":"dir0/file0","UnzipPath":"data",)"
        R"("Must":true,"Version":"1.0.0"}]})");
}

// The first element is the program and the rest are its arguments, so the list must not be empty.
// A process that could not be run and one with a nonzero exit code both count as failure.
bool Run(const std::vector<std::string>& arguments) {
    const auto ran = platform::process::run(
        {arguments.front(), {arguments.begin() + 1, arguments.end()}}, std::chrono::minutes(10));
    return ran && ran->exitCode == 0;
}

double Median(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    // Three rounds give index 1, the middle time.
    return seconds[seconds.size() / 2];
}

template <typename Work>
double Seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    // A failed round ends the program, so that the time of unfinished work never reaches a median.
    if (!work()) {
        std::fprintf(stderr, "a round failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const std::string curl = QStandardPaths::findExecutable("curl").toStdString();
    const std::string unzip = QStandardPaths::findExecutable("unzip").toStdString();
    if (curl.empty() || unzip.empty()) {
        std::fprintf(stderr, "curl and unzip are needed\n");
        return 1;
    }
    ::setenv("NEMRIX_LAUNCHER_TIMER_SCALE", "0", 1);
    const std::string sync = QStandardPaths::findExecutable("sync").toStdString();
    std::vector<double> ours, theirs, theirsFlushed;
    long long bytes = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Each round builds its own world, and the preparation and server start stay outside the
        // timed part.
        LauncherWorld world;
        ::setenv("NEMRIX_LAUNCHER_TIMER_SCALE", "0", 1);
        PrepareUpdate(world);
        world.startServer();
        world.trustServerKey();
        // Counts the zip files as downloaded, not the unpacked data; the value printed is the last
        // round's.
        bytes =
            QFileInfo(world.update("big.zip")).size() + QFileInfo(world.update("many.zip")).size();
        // Exit code 0 alone does not pass: no message box may have been recorded, and a file from
        // the second archive must be in place under data.
        ours.push_back(Seconds([&] {
            return world.runLauncher(UpdateArguments("part", world.updateUrl())) == 0 &&
                   world.boxes().isEmpty() && QFileInfo::exists(world.install("data/dir0/file0"));
        }));
        const std::string url = world.updateUrl().toStdString();
        const std::string target = world.root("baseline").toStdString();
        const std::string download = world.root("download").toStdString();
        // curl does not create the output directory by itself with these options, so it is made
        // before the clock starts.
        QDir().mkpath(QString::fromStdString(download));
        theirs.push_back(Seconds([&] {
            // The names are appended directly to the URL. With -f an HTTP error gives a nonzero
            // exit code instead of saving the error page as the file. The signature is downloaded
            // but not verified here, so the baseline holds no such work.
            for (const char* name : {"update.json", "update.json.sig", "big.zip", "many.zip"}) {
                if (!Run({curl, "-sfo", download + "/" + name, url + name})) {
                    return false;
                }
            }
            // The -o option overwrites without a prompt that would wait for input. The second
            // archive goes under data, matching its UnzipPath in the manifest.
            return Run({unzip, "-qo", download + "/big.zip", "-d", target}) &&
                   Run({unzip, "-qo", download + "/many.zip", "-d", target + "/data"});
        }));
        // Only the flush is timed here and added to this round's baseline: 2.0 s of download and
        // unpacking plus 0.5 s of flushing is recorded as 2.5 s.
        theirsFlushed.push_back(theirs.back() + Seconds([&] { return Run({sync, "-f", target}); }));
    }
    std::printf("update: 2 archives, %lld bytes, %d files\n", bytes, SmallFiles + 1);
    std::printf("launcher:     %.3f s (median of %d)\n", Median(ours), Rounds);
    std::printf("curl + unzip: %.3f s (median of %d)\n", Median(theirs), Rounds);
    std::printf("curl + unzip + sync -f: %.3f s (median of %d)\n", Median(theirsFlushed), Rounds);
    // A ratio of the two medians, not a median of per-round ratios; above 1 the launcher is the
    // slower one.
    std::printf("ratio launcher / (curl + unzip): %.2f\n", Median(ours) / Median(theirs));
    std::printf("ratio launcher / (curl + unzip + sync -f): %.2f\n",
                Median(ours) / Median(theirsFlushed));
    return 0;
}
