/*
 * Computes the answers of the immediate bridge functions, the ones whose value the page waits for
 * inside its call. AnswerImmediate finds the function's name in a table built on first use and
 * runs the entry with the call's arguments and the host. Entries read the shared MyInfo state, ask
 * TRegInfo, look at the file system or call the host's optional callbacks, with a plain default
 * where a callback is not set. Argument counts and types must have been checked before, as the
 * entries read them by position. Paths from the page go through PagePathToLocal or
 * IsSafeAbsolutePath before a file is touched.
 */
#include "uBridgeImmediate.h"

#include "uCommon_files.h"
#include "uCommon_image.h"
#include "uEncrypt.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uRegInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QScreen>

#include <stdexcept>

namespace {

using TAnswer = std::function<QJsonValue(const QJsonArray& args, const TBridgeHost& host)>;

// Lets pcFuncGetIsExistWindow report the main window under either name without asking the host.
bool IsMainWindowName(const QString& name) {
    return name == u"app-main:0" || name == u"NEMRIX";
}

// A host without this callback gives the same result as a window that was not found, so callers
// need only one test.
std::optional<TBridgeWindowState> FindWindow(const TBridgeHost& host, const QString& name) {
    return host.FindWindow ? host.FindWindow(name) : std::nullopt;
}

// The lines of a path list: CR LF between them, outer blanks removed, backslashes doubled.
QString PathListText(const std::optional<QStringList>& list) {
    // A missing list and an empty one both give the empty text. Trimming comes before doubling and
    // touches only the ends of the joined text, not the line breaks between paths.
    return list ? DoubleBackslashes(list->join(u"\r\n").trimmed()) : QString();
}

// 0, 1 or 2 as given; any other value is 1.
quint8 ViewPopupValue(int value) {
    // The range is tested on the int, before narrowing: 256 cast straight to quint8 would become
    // 0, but here it gives 1.
    return value >= 0 && value <= 2 ? quint8(value) : quint8(1);
}

// Both references point at fields of MyInfo. The counter rises on each call, even when the setting
// keeps its value: with the setting at 1, a value of 5 leaves it at 1 and still adds one.
// SetUserRegInfo comes last so that it runs with both fields updated.
bool SetCountedViewPopup(quint8& setting, qint32& counter, int value) {
    setting = ViewPopupValue(value);
    ++counter;
    TRegInfo::SetUserRegInfo(true);
    return true;
}

// "D" is a folder, "F" is anything else that exists, and the empty text stands for a refused path
// as well as a missing one. The empty fallback path only lets QFileInfo be built; the test of path
// decides.
QString FileKind(const QString& text) {
    const auto path = PagePathToLocal(text);
    const QFileInfo info(path.value_or(QString()));
    if (!path || !info.exists()) {
        return {};
    }
    return info.isDir() ? QStringLiteral("D") : QStringLiteral("F");
}

// The size of a file, -1 for a folder or nothing. Sizes beyond 32 bits stay whole: a page
// comparing sizes must not see a huge file as a small one.
double FileSize(const QString& text) {
    const auto path = PagePathToLocal(text);
    const QFileInfo info(path.value_or(QString()));
    if (!path || !info.isFile()) {
        return -1;
    }
    // A double holds whole numbers exactly up to 2 to the power 53. A file of 3221225472 bytes is
    // answered as that number, where a signed 32-bit value would turn into -1073741824.
    return static_cast<double>(info.size());
}

// Only the file paths go into the answer; folderNames is there because GetFolderFiles fills both
// lists. A refused path and a folder without files both give the empty text.
QString FileListInFolder(const QString& text, bool recursive) {
    const auto path = PagePathToLocal(text);
    if (!path) {
        return {};
    }
    QStringList paths, folderNames;
    TCommonClass::GetFolderFiles(*path, recursive, paths, folderNames);
    return DoubleBackslashes(paths.join(u"\r\n").trimmed());
}

// Each family name ends with CR LF, the last one too, unlike the path lists, whose ends are
// trimmed. A page splitting this text gets an empty last item.
QString SystemFontList() {
    QString list;
    for (const QString& family : QFontDatabase::families()) {
        list += family + QStringLiteral("\r\n");
    }
    return list;
}

// The page reads these six numbers by position: size, then minimum, then maximum, each as width
// before height. A window of 800 by 600 with limits 400 by 300 and 1920 by 1080 gives
// "800,600,400,300,1920,1080".
QString FormSizeText(const TBridgeWindowState& window) {
    return QStringList{QString::number(window.Width),    QString::number(window.Height),
                       QString::number(window.MinWidth), QString::number(window.MinHeight),
                       QString::number(window.MaxWidth), QString::number(window.MaxHeight)}
        .join(u',');
}

// A missing or minimized window is never active. Otherwise the window must be visible in either
// case, and Active counts only when Foreground does not already hold.
bool IsActiveWindow(const std::optional<TBridgeWindowState>& window) {
    if (!window || window->Minimized) {
        return false;
    }
    return window->Foreground ? window->Visible : window->Active && window->Visible;
}

// The answer has one item for each source, in the same order. A source without data becomes null
// instead of being left out, so positions still match: three sources with the middle one empty
// give [[...], null, [...]]. Without the host callback the list is empty.
QJsonValue ScreenMediaList(const TBridgeHost& host) {
    QJsonArray list;
    const QList<TScreenSource> sources =
        host.ScreenSources ? host.ScreenSources() : QList<TScreenSource>();
    for (const TScreenSource& source : sources) {
        if (source && !source->isEmpty()) {
            list.append(QJsonArray::fromStringList(*source));
        } else {
            list.append(QJsonValue::Null);
        }
    }
    return list;
}

// Str and Int rely on the argument check made when the call was parsed. On a value of another type
// the Qt conversions would quietly return an empty text or 0.
QString Str(const QJsonArray& args, int i) {
    return args.at(i).toString();
}
int Int(const QJsonArray& args, int i) {
    return static_cast<int>(args.at(i).toDouble());
}

// The table is built once, on the first call, and is not changed afterwards. What it stores are
// functions, not values, so each call reads the current settings.
const QHash<QString, TAnswer>& Answers() {
    static const QHash<QString, TAnswer> answers = [] {
        QHash<QString, TAnswer> a;
        // The helpers below hold references to locals of this building function and work only
        // while it runs. The stored entry captures get by value, so it stays usable after the
        // helpers are gone.
        auto value = [&a](const char* name, std::function<QJsonValue()> get) {
            a.insert(QString::fromLatin1(name),
                     [get](const QJsonArray&, const TBridgeHost&) { return get(); });
        };
        // The return type fixed by each helper decides the JSON type the page receives: flag gives
        // a boolean, text a string and number a number. A small integer field such as a quint8 of
        // 2 passes through double and arrives as 2.
        auto flag = [&value](const char* name, std::function<bool()> get) {
            value(name, [get] { return QJsonValue(get()); });
        };
        auto text = [&value](const char* name, std::function<QString()> get) {
            value(name, [get] { return QJsonValue(get()); });
        };
        auto number = [&value](const char* name, std::function<double()> get) {
            value(name, [get] { return QJsonValue(get()); });
        };
        // For entries that need the arguments or the host, which the helpers above hide from the
        // getter.
        auto withArgs = [&a](const char* name, TAnswer answer) {
            a.insert(QString::fromLatin1(name), std::move(answer));
        };
        // The entries capture this reference, which refers to MyInfo itself and not to a copy. It
        // is const, so the entries that change a setting name MyInfo directly.
        const TMyInfo& my = MyInfo;

        // Client, device and program
        flag("pcFuncIsLogOn",
             [&my] { return my.LoginState == lsAuthenticated || my.LoginState == lsLoggedOn; });
        text("pcFuncGetClientType", [] { return QStringLiteral("pc"); });
        text("pcFuncGetDeviceMacAddress", [&my] { return my.DeviceMacAddress; });
        text("pcFuncGetDeviceId", [&my] { return my.DeviceID; });
        text("pcFuncGetDeviceName", [&my] { return my.DeviceName; });
        text("pcFuncGetInstallLang", [] { return ProductInstallInfo.Lang; });
        text("pcFuncGetAppVersion", [] { return AppInfo.ExeVersion; });
        text("pcFuncGetOSVersion", [] { return AppInfo.OSInfo; });
        // Answers 0 until an idle-time callback has been set on the host.
        withArgs("pcFuncGetIdleTimePC", [](const QJsonArray&, const TBridgeHost& host) {
            return QJsonValue(host.IdleSeconds ? host.IdleSeconds() : 0);
        });
        withArgs("pcFuncGetPlaceTypeForZUVB", [](const QJsonArray&, const TBridgeHost& host) {
            return QJsonValue(host.PlaceTypeForZUVB ? host.PlaceTypeForZUVB() : QString());
        });
        // The function itself is stored, so the font families are listed again on each call.
        text("pcFuncGetSystemFontList", SystemFontList);

        // Settings
        number("pcFuncGetUserDbclickAction", [&my] { return my.UserDbclickAction; });
        flag("pcFuncGetUseNotify", [&my] { return my.UseNotify; });
        number("pcFuncGetNotifyPopupTime", [&my] { return my.NotifyPopupTime; });
        // UseNotify is the master switch for this group: while it is off the answer is false,
        // whatever the individual setting holds.
        flag("pcFuncGetUseNotifyFavoriteLogon",
             [&my] { return my.UseNotify && my.UseNotifyFavoriteLogon; });
        flag("pcFuncGetUseNotifyFavoriteLogonMobile",
             [&my] { return my.UseNotify && my.UseNotifyFavoriteLogonMobile; });
        flag("pcFuncGetUseNotifyMyDeptLogon",
             [&my] { return my.UseNotify && my.UseNotifyMyDeptLogon; });
        flag("pcFuncGetUseNotifyTalkNewMessage",
             [&my] { return my.UseNotify && my.UseNotifyTalkNewMessage; });
        // The preview depends on the switch for its own message kind and not on UseNotify. The
        // note and memo previews follow the same pattern.
        flag("pcFuncGetIsTalkContentPreview",
             [&my] { return my.UseNotifyTalkNewMessage && my.IsTalkContentPreview; });
        // Both 0 and 1 answer true here and only 2 and above answer false. A page that must tell 0
        // from 1 has to ask for the value itself.
        flag("pcFuncGetIsViewNewTalk", [&my] { return my.TalkViewPopup < 2; });
        number("pcFuncGetCountFromSetValueViewNewTalk", [&my] { return my.TalkViewPopupCFP; });
        number("pcFuncGetValueViewNewTalk", [&my] { return my.TalkViewPopup; });
        withArgs("pcFuncSetValueViewNewTalk", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(
                SetCountedViewPopup(MyInfo.TalkViewPopup, MyInfo.TalkViewPopupCFP, Int(args, 0)));
        });
        flag("pcFuncGetUseNotifyNoteReceived",
             [&my] { return my.UseNotify && my.UseNotifyNoteReceived; });
        flag("pcFuncGetIsNoteContentPreview",
             [&my] { return my.UseNotifyNoteReceived && my.IsNoteContentPreview; });
        flag("pcFuncGetUseNotifyNoteViewOK",
             [&my] { return my.UseNotify && my.UseNotifyNoteViewOK; });
        flag("pcFuncGetIsViewNewNote", [&my] { return my.NoteViewPopup < 2; });
        number("pcFuncGetCountFromSetValueViewNewNote", [&my] { return my.NoteViewPopupCFP; });
        number("pcFuncGetValueViewNewNote", [&my] { return my.NoteViewPopup; });
        withArgs("pcFuncSetValueViewNewNote", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(
                SetCountedViewPopup(MyInfo.NoteViewPopup, MyInfo.NoteViewPopupCFP, Int(args, 0)));
        });
        flag("pcFuncGetUseNotifyMemoReceived",
             [&my] { return my.UseNotify && my.UseNotifyMemoReceived; });
        flag("pcFuncGetIsMemoContentPreview",
             [&my] { return my.UseNotifyMemoReceived && my.IsMemoContentPreview; });
        flag("pcFuncGetUseNotifyMemoReply",
             [&my] { return my.UseNotify && my.UseNotifyMemoReply; });
        flag("pcFuncGetIsViewNewMemo", [&my] { return my.MemoViewPopup < 2; });
        number("pcFuncGetValueViewNewMemo", [&my] { return my.MemoViewPopup; });
        // Unlike the talk and note setters, this one keeps no counter and calls SetUserRegInfo
        // only on a real change. The limited value is compared, not the raw one: with the setting
        // at 1, a value of 7 becomes 1 and nothing is written. The answer is true in both cases.
        withArgs("pcFuncSetValueViewNewMemo", [](const QJsonArray& args, const TBridgeHost&) {
            const quint8 value = ViewPopupValue(Int(args, 0));
            if (value != MyInfo.MemoViewPopup) {
                MyInfo.MemoViewPopup = value;
                TRegInfo::SetUserRegInfo(true);
            }
            return QJsonValue(true);
        });
        // Pointers to members let one loop register nine similar entries. The order matters,
        // because the position gives the number in the function name: item 0 serves the name
        // ending in Ex01, item 8 the one ending in Ex09.
        const std::array<const bool TMyInfo::*, 9> alarms{
            &TMyInfo::UseNotifyAlarmEx01, &TMyInfo::UseNotifyAlarmEx02,
            &TMyInfo::UseNotifyAlarmEx03, &TMyInfo::UseNotifyAlarmEx04,
            &TMyInfo::UseNotifyAlarmEx05, &TMyInfo::UseNotifyAlarmEx06,
            &TMyInfo::UseNotifyAlarmEx07, &TMyInfo::UseNotifyAlarmEx08,
            &TMyInfo::UseNotifyAlarmEx09};
        for (std::size_t i = 0; i < alarms.size(); ++i) {
            // The name lives only for this pass of the loop. That is enough, because the table's
            // key is a QString made from it during the call to flag.
            const QByteArray name = "pcFuncGetUseNotifyAlarmEx0" + QByteArray::number(i + 1);
            const auto member = alarms[i];
            // The member pointer is captured by value, as the variable ends with each pass; the
            // setting is read through it when the page asks.
            flag(name.constData(), [&my, member] { return my.UseNotify && my.*member; });
        }
        flag("pcFuncIsOpenFolderAfterFileDownload", [&my] { return my.IsOpenFolderAfterDownload; });
        number("pcFuncGetZoomLevel", [&my] { return my.ZoomLevel; });
        flag("pcFuncGetAppLock", [&my] { return my.IsAppLocked; });
        text("pcFuncGetTabMenuPriority", [] { return TRegInfo::GetTabMenuPriority(); });

        // Credentials and lock
        text("pcFuncGetUserCredentials", [&my] { return my.Password; });
        text("pcFuncGetUserCredentialsEnc", [&my] { return my.EncPassword; });
        withArgs("pcFuncGetUserEncPwd", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TEncryptClass::Md5Hex(Str(args, 0)));
        });
        text("pcFuncGetAppLockSimplePwd", [] { return TRegInfo::GetLockSimplePwd(); });
        withArgs("pcFuncSetAppLockSimplePwd", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::SetLockSimplePwd(Str(args, 0)));
        });

        // Windows
        withArgs("pcFuncGetIsExistWindow", [](const QJsonArray& args, const TBridgeHost& host) {
            const QString name = Str(args, 0);
            return QJsonValue(IsMainWindowName(name) || FindWindow(host, name).has_value());
        });
        // An unknown window and a window without a caption both give the empty text;
        // pcFuncGetIsExistWindow tells them apart.
        withArgs("pcFuncGetCaption", [](const QJsonArray& args, const TBridgeHost& host) {
            const auto window = FindWindow(host, Str(args, 0));
            return QJsonValue(window ? window->Caption : QString());
        });
        // The part before the first colon is passed as well as the full name: "app-main:0" gives
        // "app-main" and "app-main:0". A name without a colon is passed twice.
        withArgs("pcFuncGetFormColor", [](const QJsonArray& args, const TBridgeHost&) {
            const QString name = Str(args, 0);
            return QJsonValue(TRegInfo::GetFormColor(name.section(u':', 0, 0), name));
        });
        text("pcFuncGetAppFormColor", [] { return TRegInfo::GetAppFormColor(); });
        withArgs("pcFuncGetIsOnlyBorderForm", [](const QJsonArray& args, const TBridgeHost& host) {
            const auto window = FindWindow(host, Str(args, 0));
            return QJsonValue(window && window->OnlyBorder);
        });
        withArgs("pcFuncGetIsActiveWindow", [](const QJsonArray& args, const TBridgeHost& host) {
            return QJsonValue(IsActiveWindow(FindWindow(host, Str(args, 0))));
        });
        // The empty text means that the window was not found, so a page must test for it before
        // splitting the numbers.
        withArgs("pcFuncGetFormSize", [](const QJsonArray& args, const TBridgeHost& host) {
            const auto window = FindWindow(host, Str(args, 0));
            return QJsonValue(window ? FormSizeText(*window) : QString());
        });

        // Files
        text("pcFuncGetOpenFileDialogFileNames",
             [&my] { return PathListText(my.OpenFileDialogFileNames); });
        text("pcFuncGetDragFileNames", [&my] { return PathListText(my.DragFileNames); });
        withArgs("pcFuncGetFileKind", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(FileKind(Str(args, 0)));
        });
        // The second argument chooses whether subfolders are searched too.
        withArgs("pcFuncGetFileListInFolder", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(FileListInFolder(Str(args, 0), args.at(1).toBool()));
        });
        withArgs("pcFuncGetFileSize", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(FileSize(Str(args, 0)));
        });
        // True only for a file. A folder gives false, as does a refused path, so pcFuncGetFileKind
        // is the call that recognises folders.
        withArgs("pcFuncFileExist", [](const QJsonArray& args, const TBridgeHost&) {
            const auto path = PagePathToLocal(Str(args, 0));
            return QJsonValue(path && QFileInfo(*path).isFile());
        });
        withArgs("pcFuncGetPngFileFromBmp", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(ConvertBmpToPng(Str(args, 0)));
        });
        text("pcFuncGetAttachFileFullPath", [] { return QString(); });

        // Data the page keeps in the registry
        withArgs("pcFuncSetUserCustomData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::SetUserCustomData(Str(args, 0), Str(args, 1)));
        });
        withArgs("pcFuncGetUserCustomData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::GetUserCustomData(Str(args, 0)));
        });
        withArgs("pcFuncExistUserCustomData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::ExistUserCustomData(Str(args, 0)));
        });
        withArgs("pcFuncDeleteUserCustomData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::DeleteUserCustomData(Str(args, 0)));
        });
        // The texts are passed on in the order given. The get, exist and delete entries take the
        // same first two, and this one adds a third.
        withArgs("pcFuncSetRegistryExternData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(
                TRegInfo::SetRegistryExternData(Str(args, 0), Str(args, 1), Str(args, 2)));
        });
        withArgs("pcFuncGetRegistryExternData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::GetRegistryExternData(Str(args, 0), Str(args, 1)));
        });
        withArgs("pcFuncExistRegistryExternData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::ExistRegistryExternData(Str(args, 0), Str(args, 1)));
        });
        withArgs("pcFuncDeleteRegistryExternData", [](const QJsonArray& args, const TBridgeHost&) {
            return QJsonValue(TRegInfo::DeleteRegistryExternData(Str(args, 0), Str(args, 1)));
        });

        // Remote-support plug-in and screen sharing
        withArgs("pcFuncGetInUseRovintaServer", [](const QJsonArray&, const TBridgeHost& host) {
            return QJsonValue(host.RovintaServerInUse && host.RovintaServerInUse());
        });
        withArgs("pcFuncGetInUseRovintaViewer", [](const QJsonArray&, const TBridgeHost& host) {
            return QJsonValue(host.RovintaViewerInUse && host.RovintaViewerInUse());
        });
        withArgs("pcFuncGetScreenMediaList",
                 [](const QJsonArray&, const TBridgeHost& host) { return ScreenMediaList(host); });
        return a;
    }();
    return answers;
}

}  // namespace

QJsonValue AnswerImmediate(const TBridgeCall& call, const TBridgeHost& host) {
    const QString name =
        QString::fromLatin1(call.Function->Name.data(), qsizetype(call.Function->Name.size()));
    const auto answer = Answers().constFind(name);
    // A function listed as immediate but absent from the table ends here. AnswerPrompt catches the
    // exception, logs it with the function's name and answers the empty text, so a new immediate
    // function needs an entry in Answers.
    if (answer == Answers().constEnd()) {
        throw std::logic_error("no answer for " + name.toStdString());
    }
    return (*answer)(call.Args, host);
}

// Refuses an empty or relative path, one with a null character, which would end the text early in
// a system call, and one with a "." or ".." part between slashes. Parts are compared whole, so
// "a..b" is an ordinary name, and empty parts from doubled slashes are ignored.
bool IsSafeAbsolutePath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) {
        return false;
    }
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"." || part == u"..") {
            return false;
        }
    }
    return true;
}

// Halving comes before the check, so the text that is checked is exactly the one returned for use.
// A caller that gets nullopt must not fall back to the raw text.
std::optional<QString> PagePathToLocal(const QString& text) {
    const QString path = HalveBackslashPairs(text);
    if (!IsSafeAbsolutePath(path)) {
        return std::nullopt;
    }
    return path;
}

// Accepts a file URL or a plain path. A path starting with a drive letter parses as a URL with
// that letter as its scheme, is not a local file URL and so is used as given. Backslash pairs are
// not halved here, unlike in PagePathToLocal.
QString ConvertBmpToPng(const QString& text) {
    const QUrl url(text);
    const QString path = url.isLocalFile() ? url.toLocalFile() : text;
    const QFileInfo source(path);
    // An empty LocalAppDataPath is refused too, because the target folder below would otherwise
    // become relative to the working directory.
    if (!IsSafeAbsolutePath(path) || !source.isFile() ||
        source.suffix().compare(u"bmp", Qt::CaseInsensitive) != 0 ||
        AppInfo.LocalAppDataPath.isEmpty()) {
        return {};
    }
    const std::optional<QImage> image = TCommonClass::LoadBitmapFileToPng(path);
    // The folder name is appended without a separator, so LocalAppDataPath has to end with one.
    const QString folder = AppInfo.LocalAppDataPath + QStringLiteral("tmp/bmptopng");
    // mkpath also succeeds when the folder already exists, so a repeated conversion passes this
    // test.
    if (!image || !QDir().mkpath(folder)) {
        return {};
    }
    const QString target = folder + u'/' + TCommonClass::GetTimeStampId() + QStringLiteral(".png");
    // The page gets the path of the new PNG only when the file was really written. Each failure on
    // the way gives the same empty text.
    return image->save(target, "PNG") ? target : QString();
}
