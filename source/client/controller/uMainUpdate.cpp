/*
 * Finds out whether an update is due, refreshes the launcher where needed and hands the program
 * over to it. DoUpdate gives the local and server counts to FDecision, which is built with a
 * reference to this object. StartUpdate can lead through RefreshLauncher, the signature check, the
 * download and the unpacking, chained by callbacks, before StartLauncherForUpdate starts the
 * launcher and the termination timer. FStarting keeps a second update from beginning and FDownload
 * a second download. During a session, CheckUpdateInLogon and ShowNewUpdate run the notice bar
 * instead.
 */
#include "uMainUpdate.h"

#include "Process.h"
#include "UserAccount.h"
#include "uCheckUpdateFrm.h"
#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uCommon_text.h"
#include "uDownloadFileFrm.h"
#include "uGlobal.h"
#include "uHttpCli.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainFrm.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uServiceJsonInfo.h"
#include "uUpdateIntegrity.h"
#include "uUpdateJsonInfo.h"
#include "uUpdateWorkFolder.h"
#include "untUnzip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <exception>

namespace {

// One name with three uses: the executable in the program folder, the entry looked up in the
// manifest, and the file expected inside the downloaded archive. They have to stay the same.
const QString LauncherName = QStringLiteral("launcher");

// The fallback is the text handed over for an id the language data does not supply; it is read as
// UTF-8.
QString Text(int id, const char* fallback) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(fallback));
}

QString Caption() {
    return Text(1000, "제플로 메신저");
}

QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The slash is added to the folder here, so the relative part is given without a leading one.
QString ProgramFile(const QString& relative) {
    return TCommonClass::IncludeTrailingSlash(AppInfo.ExePath) + relative;
}

// Before the data module exists the result is a default-constructed value, so callers need no null
// check of their own.
TServerUpdateInfo ServerInfo() {
    if (!DmMain) {
        return {};
    }
    const TServiceJsonInfo& info = DmMain->ServiceJsonInfo();
    return {info.InstallVer, info.CurrentCount, info.MustCount};
}

// Canonical paths have symbolic links and ".." resolved, so two spellings of one folder match. A
// path that does not exist gives an empty string; without the isEmpty test two missing folders
// would count as the same.
bool SamePath(const QString& a, const QString& b) {
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

}  // namespace

TMainUpdate::TMainUpdate() : FDecision(*this) {}

TMainUpdate::~TMainUpdate() {
    // The download window is created without a parent, so one still open is deleted here. After a
    // finished download the pointer is null and the delete does nothing.
    delete FDownload;
}

void TMainUpdate::Log(const QString& line) {
    LogThread->Log(QStringLiteral("EVENT"), line);
}

// The local side carries an ignore count in addition to the three values compared with the
// server's.
void TMainUpdate::DoUpdate(TServiceJsonInfo& info) {
    FDecision.DoUpdate({ProductInstallInfo.InstallVer, ProductInstallInfo.CurrentCount,
                        ProductInstallInfo.MustCount, ProductInstallInfo.IgnoreCount},
                       {info.InstallVer, info.CurrentCount, info.MustCount});
}

// Removes archives left in the program folder. A file that is absent is no error; one that cannot
// be deleted ends the loop and is only logged, so the update check is not stopped by it.
void TMainUpdate::CleanProgramFolder() {
    try {
        for (const QString& name : {QStringLiteral("_full_.zip"), QStringLiteral("launcher.zip")}) {
            const QString path = ProgramFile(name);
            if (QFileInfo::exists(path) && !QFile::remove(path)) {
                throw std::runtime_error("cannot delete " + path.toStdString());
            }
        }
    } catch (const std::exception& error) {
        Log(QStringLiteral("TMainUpdate DoUpdate DeleteFile Error: ") +
            QString::fromUtf8(error.what()));
    }
}

void TMainUpdate::InvalidUpdateInfo() {
    if (Main) {
        Main->ThreadMessageBoxTerminate(Caption(),
                                        Text(1236, "업데이트 정보가 올바르지 않습니다."));
    }
}

void TMainUpdate::ServerVersion(std::function<void(QString)> done) {
    if (DmMain) {
        DmMain->CheckServerUpdateTestByPOST(QStringLiteral("DoUpdate"),
                                            [done](const QString& version) { done(version); });
    }
}

void TMainUpdate::Later(int ms, std::function<void()> step) {
    // This object is the context, so a pending step is dropped when the object is destroyed.
    QTimer::singleShot(ms, this, std::move(step));
}

void TMainUpdate::NoServerVersion() {
    if (Main) {
        // The log-in is stopped before the box is shown, so it does not go on behind the message.
        Main->StopLoginAction(false, false);
        Main->ThreadMessageBox(Caption(), Text(1235, "업데이트 정보를 수신할 수 없습니다."));
    }
}

QString TMainUpdate::StoredWebVersion(const QString& serverVersion) {
    QString stored;
    TRegInfo::GetWebVersion(serverVersion, stored);
    return stored;
}

bool TMainUpdate::DebuggerAttached() const {
    return platform::process::isDebuggerAttached();
}

bool TMainUpdate::ResourcesMissing() const {
    return ResourceLibrariesMissing();
}

bool TMainUpdate::ResourceLibrariesMissing() {
    // A program run from anywhere but its recorded installation (a build, a copy) has no
    // resource libraries to miss.
    if (ProductInstallInfo.InstallFolder.isEmpty() ||
        !SamePath(ProductInstallInfo.InstallFolder, AppInfo.ExePath)) {
        return false;
    }
    // One missing path is enough, since the two resource sets are separate files.
    return !QFileInfo::exists(AppInfo.ResourcesPath) ||
           !QFileInfo::exists(AppInfo.ResourcesImgPath);
}

void TMainUpdate::NoUpdate() {
    if (Main) {
        Main->DoUpdateCheckAfter(true);
    }
}

// Returns true when the step must be given up. Each refusal is logged under the name of the step,
// but the user sees the notice only once in the life of this object.
bool TMainUpdate::RefusedAsRoot(const QString& step) {
    if (platform::user::effectiveUid() != 0) {
        return false;
    }
    Log(step + QStringLiteral(": Skipped : running as root"));
    if (!FRootNoticeShown && Main) {
        FRootNoticeShown = true;
        Main->ThreadMessageBox(
            Caption(),
            QStringLiteral("관리자(root) 권한으로 실행 중에는 업데이트를 설치하지 "
                           "않습니다.\r\n일반 사용자로 실행하면 업데이트가 설치됩니다."));
    }
    return true;
}

// The result says whether an update is under way: false only for the refusal as root, true also
// for a repeated call that does nothing further. The rest may still be running in callbacks when
// this returns.
bool TMainUpdate::StartUpdate(const TStartUpdateRequest& request) {
    Log(QStringLiteral("StartUpdate: ") + BoolText(request.Full) + QStringLiteral(" : ") +
        BoolText(request.WebChanged) + QStringLiteral(" : ") + BoolText(request.DropResources) +
        QStringLiteral(" : ") + BoolText(request.RefreshLauncher));
    if (FStarting) {
        return true;
    }
    if (RefusedAsRoot(QStringLiteral("StartUpdate"))) {
        return false;
    }
    // Set after the root check, so a refused call does not block a later one. From here on a
    // second call returns at the top and cannot start a second launcher.
    FStarting = true;
    try {
        // Only the display depends on this form, so an exception from it is logged and the update
        // goes on.
        if (TFrmCheckUpdate* form = Main ? Main->CheckUpdateForm() : nullptr) {
            form->ShowUpdateFound();
        }
    } catch (const std::exception& error) {
        Log(QStringLiteral("TMainUpdate StartUpdate Error: ") + QString::fromUtf8(error.what()));
    }
    if (!request.RefreshLauncher) {
        StartLauncherForUpdate(request);
        return true;
    }
    // The outcome of the refresh is ignored on purpose of the flow: whether a new launcher was
    // copied or not, the update continues with the one in the program folder.
    RefreshLauncher(QStringLiteral("StartUpdate"),
                    [this, request](bool) { StartLauncherForUpdate(request); });
    return true;
}

void TMainUpdate::StartLauncherForUpdate(const TStartUpdateRequest& request) {
    const QString launcher = ProgramFile(LauncherName);
    // Checked before anything is deleted: without a launcher the installation stays as it is.
    if (!QFileInfo::exists(launcher)) {
        if (Main) {
            Main->ThreadMessageBoxTerminate(
                Caption(), Text(1239, "업데이트에 필요한 파일이 존재하지 않습니다.") +
                               QStringLiteral("\r\n") + Text(1052, "프로그램을 새로 설치하세요."));
        }
        return;
    }
    if (request.Full || request.DropResources) {
        try {
            // A resource set may be a single file or a folder, so both forms are tried under both
            // names and whichever exists is removed. Only a full update or a request to drop
            // resources gets here; other updates keep them.
            for (const QString& relative :
                 {QStringLiteral("plugin/resources.dll"), QStringLiteral("plugin/resources"),
                  QStringLiteral("plugin/resourcesImg.dll"),
                  QStringLiteral("plugin/resourcesImg")}) {
                const QString path = ProgramFile(relative);
                if (QFileInfo(path).isDir()) {
                    TCommonClass::DeleteFolder(path);
                } else if (QFileInfo::exists(path)) {
                    QFile::remove(path);
                }
            }
        } catch (const std::exception& error) {
            Log(QStringLiteral("TMainUpdate StartUpdate Local Resources Error: ") +
                QString::fromUtf8(error.what()));
        }
    }
    if (FrmNemrix) {
        FrmNemrix->hide();
    }
    // Comes before the launcher is started, so the registry work is done while this program is
    // still the only one of the two running.
    TRegInfo::BeforeUpdate();
    const QStringList arguments = LauncherUpdateArguments(
        request.Full, ProductInstallInfo.InstallVer, ServerInfo(), ProductPathInfo.Update);
    Log(QStringLiteral("StartUpdate: ") + launcher + QStringLiteral(" ") +
        LauncherParameterText(arguments));
    // The process interface takes std::string, so each argument is converted to UTF-8 and kept as
    // a separate element; spaces inside one do not split it.
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    std::string error;
    if (!platform::process::start(platform::process::StartOptions(launcher.toStdString(), args),
                                  &error)) {
        Log(QStringLiteral("TMainUpdate StartUpdate Error1: ") + QString::fromStdString(error));
    }
    Log(QStringLiteral("StartUpdate: Ready Terminate"));
    if (DmMain) {
        // Leaves the event loop one more second before the timer fires, instead of ending inside
        // this call.
        DmMain->TimerTerminate.setInterval(1000);
        DmMain->TimerTerminate.start();
    }
}

// Each path ends in one call of done: true only if a new launcher was copied, false if none was
// needed, allowed or obtained. It can be called before this method returns, as in the early exits
// below.
void TMainUpdate::RefreshLauncher(const QString& caller, std::function<void(bool)> done) {
    const QString prefix = QStringLiteral("DoUpdateToUpdateFile : ") + caller;
    // A download window that is still set means another refresh is running; this one gives way to
    // it.
    if (!DmMain || FDownload) {
        done(false);
        return;
    }
    const TUpdateFromMainJsonInfo& manifest = DmMain->ServiceJsonInfo().UpdateFromMain;
    // The manifest keeps parallel lists: index 2, for example, picks Names[2], ZipNames[2],
    // Sha256s[2] and NeedUpdate[2]. A negative index means there is no launcher entry, and using
    // it with at() would be out of range.
    const int index = manifest.IndexOfName(LauncherName);
    Log(prefix + QStringLiteral(" : ServiceIndex : %1").arg(index));
    if (index < 0) {
        done(false);
        return;
    }
    Log(prefix + QStringLiteral(" : IsUpdate : ") + manifest.NeedUpdate.at(index));
    // The flag must be exactly "Y". It is tested first, so the root notice does not appear when
    // there is nothing to install.
    if (manifest.NeedUpdate.at(index) != QLatin1String("Y") || RefusedAsRoot(prefix)) {
        done(false);
        return;
    }
    // Copied out of the manifest because the callbacks below run later, when the service
    // information may have been replaced.
    const QString name = manifest.Names.at(index);
    const QString digest = manifest.Sha256s.at(index);
    const QString address =
        TCommonClass::IncludeTrailingSlash(ProductPathInfo.Update) + manifest.ZipNames.at(index);
    // The digest is checked against the signed manifest before anything is downloaded, so a
    // refused one costs no archive transfer.
    CheckSignedDigest(prefix, name, digest,
                      [this, prefix, name, digest, address, done](bool trusted) {
                          if (!trusted) {
                              done(false);
                              return;
                          }
                          DownloadLauncher(prefix, name, digest, address, done);
                      });
}

void TMainUpdate::DownloadLauncher(const QString& prefix, const QString& name,
                                   const QString& digest, const QString& address,
                                   std::function<void(bool)> done) {
    // Tested again because the signature check took time, and another refresh may have opened its
    // download in between.
    if (FDownload) {
        done(false);
        return;
    }
    QString error;
    // Each download works in a folder made for it. The file names are appended directly, so the
    // returned path has to end with a slash; an empty one means failure, with the reason in error.
    const QString work = MakeUpdateWorkFolder(name, error);
    if (work.isEmpty()) {
        LogThread->Log(QStringLiteral("ERROR"), prefix + QStringLiteral(" : Update : ") + error);
        done(false);
        return;
    }
    // For an address ending in "launcher.zip" the archive is work + "launcher.zip", while the
    // unpacking goes to work + "launcher", so the two do not collide.
    const QString archive = work + TCommonClass::GetUrlLastPart(address);
    FDownload = new TFrmFileDownload();
    FDownload->AddFile(address, archive);
    FDownload->StartDownload();
    connect(FDownload, &TFrmFileDownload::Finished, this,
            [this, prefix, name, digest, work, archive, done](bool ok) {
                // The window is still sending its signal here, so it is deleted later by the event
                // loop. FDownload is cleared before done runs, which lets done begin another
                // refresh.
                FDownload->deleteLater();
                FDownload = nullptr;
                bool copied = false;
                if (!ok) {
                    Log(prefix + QStringLiteral(" : Update : Download Fail"));
                } else {
                    copied = InstallRefreshedLauncher(prefix, digest, archive, work + name);
                }
                // The archive is removed after success and failure alike, and before done, which
                // may go on to start the launcher.
                QFile::remove(archive);
                done(copied);
            });
    FDownload->show();
}

bool TMainUpdate::InstallRefreshedLauncher(const QString& prefix, const QString& digest,
                                           const QString& archive, const QString& unpackFolder) {
    // One opened file is hashed and unpacked: what was checked is what is unpacked.
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) {
        Log(prefix + QStringLiteral(" : Update : Unzip Error : ") + file.errorString());
        return false;
    }
    // addData reads the device to its end, which leaves the position there. The seek to 0 in the
    // test below rewinds it; without that the unpacking would start at the end of the file. toHex
    // gives lower-case digits, so the expected digest must be lower case too.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    if (QString::fromLatin1(hash.result().toHex()) != digest || !file.seek(0)) {
        // Only the manifest's digest vouches for the archive.
        Log(prefix + QStringLiteral(" : Update : Hash Mismatch : ") + archive);
        return false;
    }
    try {
        // An incomplete result is turned into an exception, so it takes the same way out as other
        // unpacking errors and no file of a partial unpack reaches the program folder.
        const TZipExtractResult unpacked = ExtractZipStream(file, unpackFolder);
        if (!unpacked.IsComplete()) {
            throw TZipError(unpacked.Error.toStdString());
        }
        Log(prefix + QStringLiteral(" : Update : Unzip OK : ") + archive);
        return CopyRefreshedFiles(prefix, unpackFolder, unpacked.Names);
    } catch (const std::exception& error) {
        Log(prefix + QStringLiteral(" : Update : Unzip Error : ") +
            QString::fromUtf8(error.what()));
        return false;
    }
}

// Copies each unpacked file to the same relative place in the program folder. The return value
// speaks for the launcher alone; failures of other files show only as a result number in the log.
bool TMainUpdate::CopyRefreshedFiles(const QString& prefix, const QString& unpackFolder,
                                     const QStringList& names) {
    bool launcherCopied = false;
    for (const QString& name : names) {
        const QString from = unpackFolder + '/' + name;
        // Archives can list folders as entries of their own. For "lib/" and "lib/a.so" only the
        // second is a file; its folder is made just before the copy.
        if (name.isEmpty() || !QFileInfo(from).isFile()) {
            continue;
        }
        const QString to = ProgramFile(name);
        TCommonClass::ForceDirectoriesSafe(QFileInfo(to).path());
        const int result = TCommonClass::ShellCopyFiles(from, to);
        Log(prefix + QStringLiteral(" : Update : Copy : ") + name +
            QStringLiteral(" : %1").arg(result));
        // Zero is the success result of the copy. The name has to match exactly, so a launcher
        // packed in a subfolder would be copied but not reported.
        if (result == 0 && name == LauncherName) {
            Log(prefix + QStringLiteral(" : Update : Copy OK : ") + name);
            launcherCopied = true;
        }
    }
    return launcherCopied;
}

void TMainUpdate::SetUpdateBar(int kind, bool show) {
    if (!FrmNemrix) {
        return;
    }
    // The kind is kept with the bar, hidden or not, so that it is known later which update the bar
    // stands for.
    FrmNemrix->LblMainInfoUpdateTag = kind;
    FrmNemrix->PnlMainInfoUpdate->setVisible(show);
}

// Two questions decide the bar: the kind of program update and, unless that already settles it,
// whether the web version has changed. Both answers come through callbacks, so the bar changes
// some time after this returns.
void TMainUpdate::CheckUpdateInLogon() {
    Log(QStringLiteral("CheckUpdateInLogon"));
    if (!DmMain) {
        return;
    }
    const auto apply = [this](int kind) {
        if (OffersUpdate(kind)) {
            // Kind 4 is passed on as a changed web version; for another offered kind the second
            // argument is false.
            ShowNewUpdate(true, kind == 4);
        } else {
            ShowNewUpdate(false, false);
        }
    };
    DmMain->CheckUpdateTest(QStringLiteral("CheckUpdateInLogon"), [this, apply](int kind) {
        if (FrmNemrix) {
            FrmNemrix->LblMainInfoUpdateTag = kind;
        }
        // Kind 3 is applied as it is, without asking for the web version. The data module is
        // tested again because this callback may run after it has gone.
        if (kind == 3 || !DmMain) {
            apply(kind);
            return;
        }
        // Read before the request and captured by value, so the comparison uses the version stored
        // when the question was asked.
        const QString stored = StoredWebVersion(QString());
        DmMain->CheckServerUpdateTestByPOST(
            QStringLiteral("CheckUpdateInLogon"), [apply, kind, stored](const QString& server) {
                apply(LogonUpdateKind(kind, WebVersionChanged(stored, server)));
            });
    });
}

// Hiding takes effect at once and leaves the stored kind alone. Showing asks for the update kind
// first and sets the bar and the tray balloon together in the callback, so a message never comes
// without its bar being set.
void TMainUpdate::ShowNewUpdate(bool on, bool webChanged) {
    if (!on) {
        if (FrmNemrix) {
            FrmNemrix->PnlMainInfoUpdate->hide();
        }
        return;
    }
    if (!DmMain) {
        return;
    }
    DmMain->CheckUpdateTest(QStringLiteral("ShowNewUpdate"), [this, webChanged](int kind) {
        SetUpdateBar(NoticeBarKind(kind, webChanged), true);
        if (Main) {
            Main->ShowBalloonTrayIcon(Caption(),
                                      Text(1231, "새로운 업데이트가 존재합니다.") +
                                          QStringLiteral("\r\n") +
                                          Text(1057, "메신저를 종료 후 다시 실행해주세요."),
                                      1 /* information */, 5);
        }
    });
}

void TMainUpdate::AskStartUpdate(bool full, bool webChanged) {
    if (!Main) {
        return;
    }
    // Without a yes nothing has been changed yet: the launcher refresh and the deletions all lie
    // behind StartUpdate.
    if (Main->ConfirmBox(Caption(), Text(1234, "업데이트를 위해 메신저를 종료합니다.") +
                                        QStringLiteral("\r\n") +
                                        Text(1233, "업데이트를 진행하시겠습니까?"))) {
        StartUpdate({full, webChanged, false, true});
    }
}

// Fetches the manifest and then its signature, and calls done(true) only if both arrive and
// SignedDigestProblem finds nothing. The digest under test comes from the service information, so
// this ties it to a signed source before the archive is measured against it.
void TMainUpdate::CheckSignedDigest(const QString& prefix, const QString& name,
                                    const QString& digest, std::function<void(bool)> done) {
    const QString folder = TCommonClass::IncludeTrailingSlash(ProductPathInfo.Update);
    // Made on first use: a start with nothing to refresh makes no client of its own.
    if (!FManifestCli) {
        FManifestCli = new THttpCli(QStringLiteral("HttpCliUpdateManifest"), 30000, this);
    }
    FManifestCli->Get(folder + QStringLiteral("update.json"), [=,
                                                               this](const THttpResult& manifest) {
        // Both conditions are needed: a completed request can still carry an error page, and its
        // body must not be taken for the manifest.
        if (manifest.ErrorCode != httperrNone || manifest.StatusCode != 200) {
            Log(prefix + QStringLiteral(" : Update : Manifest Fail : %1 : %2")
                             .arg(manifest.ErrorCode)
                             .arg(manifest.StatusCode));
            done(false);
            return;
        }
        // The second request is made inside the first one's callback, and its own callback
        // captures the manifest by value. The reference received here would no longer be valid by
        // the time the signature arrives.
        FManifestCli->Get(
            folder + QStringLiteral("update.json.sig"), [=, this](const THttpResult& signature) {
                // A failed signature request is a problem like a bad signature, so a missing
                // update.json.sig stops the refresh.
                const QString problem =
                    signature.ErrorCode != httperrNone || signature.StatusCode != 200
                        ? QStringLiteral("no signature (%1 : %2)")
                              .arg(signature.ErrorCode)
                              .arg(signature.StatusCode)
                        : SignedDigestProblem(manifest.Body, signature.Body, name, digest);
                if (!problem.isEmpty()) {
                    Log(prefix + QStringLiteral(" : Update : Not Trusted : ") + problem);
                }
                done(problem.isEmpty());
            });
    });
}

// Returns an empty string if the digest is confirmed, otherwise the reason for the log. The order
// matters: the signature is verified over the bytes as received, and only then is anything in them
// read.
QString TMainUpdate::SignedDigestProblem(const QByteArray& manifest, const QByteArray& signature,
                                         const QString& name, const QString& digest) {
    QStringList notes;
    const QStringList keys = TrustedUpdateKeys(AppInfo.ExePath, notes);
    const QString refused = VerifyManifestSignature(manifest, signature, keys);
    if (!refused.isEmpty()) {
        // The notes collected while the keys were gathered are added to a refusal, as the cause
        // may lie with the keys and not the manifest.
        return notes.isEmpty() ? refused : refused + QStringLiteral(" (") + notes.join("; ") + ')';
    }
    // The launcher's own rule: a serial is required and never goes back.
    QString unreadable;
    const auto head = ReadUpdateManifestHead(manifest, unreadable);
    if (!head) {
        return unreadable;
    }
    if (const QString problem = UpdateSerialProblem(head->Serial); !problem.isEmpty()) {
        return problem;
    }
    const QJsonObject signedManifest = QJsonDocument::fromJson(manifest).object();
    // The first entry with the name decides; later ones with the same name are not looked at. A
    // missing or malformed list yields an empty array and ends in the "no entry" answer.
    for (const QJsonValue& entry : signedManifest.value(QLatin1String("List")).toArray()) {
        const QJsonObject item = entry.toObject();
        if (item.value(QLatin1String("Name")).toString().trimmed() == name) {
            // Only the signed side is trimmed and lowered: " AB12 " there matches "ab12" in
            // digest, but "AB12" in digest would not match.
            return item.value(QLatin1String("Sha256")).toString().trimmed().toLower() == digest
                       ? QString()
                       : QStringLiteral("the signed manifest gives another digest for ") + name;
        }
    }
    return QStringLiteral("the signed manifest has no entry ") + name;
}
