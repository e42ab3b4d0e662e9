/*
 * Keeps one system service in step with this installation's program file. Starting it picks one of
 * three paths: install it fresh, repair the record of a service that already runs this file, or
 * replace one that points elsewhere; the paths then meet in a common start unless the service is
 * already running. The service manager and the clock come from outside, while the registry record
 * is read and written directly. Exceptions derived from std::exception are caught in the public
 * routines that touch the record or the manager, and become log lines and a plain result.
 */
#include "uService_NemrixServiceAgent.h"

#include <QFileInfo>

#include <exception>

#include "Registry.h"
#include "uCommon_text.h"
#include "uGlobal.h"

namespace {

namespace reg = platform::registry;
namespace svc = platform::service;
using namespace std::chrono_literals;

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

std::string Name() {
    return TNemrixServiceAgent::ServiceName;
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The result is empty when there is no record, so callers test it before reading.
std::optional<reg::Key> OpenRecord() {
    return reg::Key::open(reg::Root::LocalMachine, svc::recordKeyPath(Name()), false);
}

// Judged by file permissions: the hive file itself when it exists, otherwise the folder in which
// it would have to be created.
bool MachineHiveWritable() {
    const QFileInfo hive(QFile::decodeName(reg::hivePath(reg::Root::LocalMachine).c_str()));
    return hive.exists() ? hive.isWritable() : QFileInfo(hive.path()).isWritable();
}

}  // namespace

// The manager is kept by reference and must outlive this object. The added slash lets the path
// routines simply append to the folder.
TNemrixServiceAgent::TNemrixServiceAgent(const QString& InstallFolder, svc::ServiceManager& Manager,
                                         svc::WaitClock Clock)
    : FInstallFolder(TCommonClass::IncludeTrailingSlash(InstallFolder)),
      FManager(Manager),
      FClock(std::move(Clock)) {}

QString TNemrixServiceAgent::GetServiceAgentExePath() const {
    return FInstallFolder + "service/nemrixServiceAgent/nemrix-serviceAgent";
}

QString TNemrixServiceAgent::GetServiceAgentImagePath() const {
    // The quotes keep a folder name with spaces in one piece. This exact text is both installed
    // and compared against the record, so any change here makes existing records count as
    // outdated.
    return "\"" + GetServiceAgentExePath() + "\" -port 57880";
}

bool TNemrixServiceAgent::ServiceAgentExeExists() const {
    return QFileInfo::exists(GetServiceAgentExePath());
}

bool TNemrixServiceAgent::NemrixServiceAgentIsSameService() const {
    try {
        const auto key = OpenRecord();
        const QString imagePath =
            key ? FromStd(key->readString("ImagePath").value_or("")) : QString();
        // Looser than the check in NemrixServiceAgentCheckServiceInfo: case is ignored and only
        // the program path has to occur. A record with the right file but another port is
        // therefore the same service and gets repaired, not replaced. A missing record gives an
        // empty text, which never matches.
        if (imagePath.toUpper().contains(GetServiceAgentExePath().toUpper())) {
            return true;
        }
        LogEvent("NemrixServiceAgentIsSameService : Different : " + imagePath);
    } catch (const std::exception& failure) {
        LogEvent("NemrixServiceAgentIsSameService Error : " + QString::fromUtf8(failure.what()));
    }
    return false;
}

bool TNemrixServiceAgent::NemrixServiceAgentCheckServiceInfo() {
    bool rewritten = false;
    const QString expected = GetServiceAgentImagePath();
    try {
        LogEvent("NemrixServiceAgentCheckServiceInfo : ImagePath : " + expected);
        auto key = OpenRecord();
        if (!key) {
            // Goes to the catch below, so neither the description nor the failure setting is
            // attempted without a usable record.
            throw std::runtime_error("the service's record does not exist");
        }
        const QString imagePath = FromStd(key->readString("ImagePath").value_or(""));
        const auto start = key->readDword("Start");
        if (!start) {
            throw std::runtime_error("the service's record has no \"Start\" value");
        }
        if (MachineHiveWritable()) {
            LogEvent(QStringLiteral("NemrixServiceAgentCheckServiceInfo : RegImagePath : %1, "
                                    "RegStart : %2")
                         .arg(imagePath)
                         .arg(*start));
            if (imagePath != expected) {
                key->writeString("ImagePath", expected.toStdString());
                // Set right after the write, so the caller still learns of the new path if a later
                // step throws.
                rewritten = true;
            }
            // The same start value that a fresh install passes. Changing it does not count as
            // rewritten, so a running service is not restarted for it.
            if (*start != 2) {
                key->writeDword("Start", 2);
            }
        } else {
            LogEvent(QStringLiteral("NemrixServiceAgentCheckServiceInfo : ReadOnly : RegImagePath "
                                    ": %1, RegStart : %2")
                         .arg(imagePath)
                         .arg(*start));
        }
        LogEvent(QStringLiteral("NemrixServiceAgentCheckServiceInfo : Set description"));
        // The manager's calls return an error text, empty on success. They run even when the hive
        // is read-only, and a failure in one does not stop the next or change the result.
        if (const auto error = FManager.setDescription(Name(), DisplayName); !error.empty()) {
            LogEvent("NemrixServiceAgentCheckServiceInfo : set description Error : " +
                     FromStd(error));
        }
        LogEvent(QStringLiteral("NemrixServiceAgentCheckServiceInfo : Set failure"));
        if (const auto error = FManager.setRestartOnFailure(Name(), 3, 1000ms); !error.empty()) {
            LogEvent("NemrixServiceAgentCheckServiceInfo : set failure Error : " + FromStd(error));
        }
    } catch (const std::exception& failure) {
        LogEvent("NemrixServiceAgentCheckServiceInfo Error : " + QString::fromUtf8(failure.what()));
    }
    return rewritten;
}

bool TNemrixServiceAgent::NemrixServiceAgentStartService(bool& Installed) {
    // Cleared first so that every early return reports a definite value.
    Installed = false;
    try {
        if (!ServiceAgentExeExists()) {
            LogEvent(QStringLiteral("NemrixServiceAgentStartService : Not Exist File"));
            return false;
        }
        const svc::ServiceConfig config{Name(), DisplayName, DisplayName,
                                        GetServiceAgentImagePath().toStdString(), 2};
        // Shared by the two paths that install; the text passed in only tells them apart in the
        // log. The check's result is not needed here, since both paths go on to start the service
        // anyway.
        const auto installFresh = [&](const char* which) {
            if (const auto error = FManager.install(config); !error.empty()) {
                LogEvent(QStringLiteral("NemrixServiceAgentStartService : Fail Install #%1 : %2")
                             .arg(which, FromStd(error)));
                return false;
            }
            LogEvent(
                QStringLiteral("NemrixServiceAgentStartService : Success Install #%1").arg(which));
            Installed = true;
            NemrixServiceAgentCheckServiceInfo();
            return true;
        };
        if (!FManager.exists(Name())) {
            if (!installFresh("2")) {
                return false;
            }
        } else if (NemrixServiceAgentIsSameService()) {
            LogEvent(QStringLiteral("NemrixServiceAgentStartService : Installed"));
            Installed = true;
            // A running service still uses the old command line after a rewrite, so it is stopped
            // here and started again below. A failed stop is only logged and the start is tried
            // all the same.
            if (NemrixServiceAgentCheckServiceInfo()) {
                if (!svc::stopAndWait(FManager, Name(), FClock)) {
                    LogEvent(QStringLiteral("NemrixServiceAgentStartService : Fail Stop"));
                }
            } else if (const auto status = FManager.query(Name());
                       status && status->state == svc::State::Running) {
                LogEvent(QStringLiteral("NemrixServiceAgentStartService : Running"));
                return true;
            }
        } else {
            LogEvent(QStringLiteral("NemrixServiceAgentStartService : Different Installed"));
            // A failed removal does not end the routine; the install that follows decides whether
            // it can go on.
            if (const auto error = svc::uninstall(FManager, Name(), FClock); !error.empty()) {
                LogEvent("NemrixServiceAgentStopService : Fail Different Uninstall : " +
                         FromStd(error));
            } else {
                LogEvent(
                    QStringLiteral("NemrixServiceAgentStopService : Success Different "
                                   "Uninstall"));
            }
            // Waits through FClock rather than sleeping directly, so a clock handed to the
            // constructor governs this pause too.
            FClock.sleep(1000ms);
            if (!installFresh("1")) {
                return false;
            }
        }
        if (svc::startAndWait(FManager, Name(), FClock)) {
            LogEvent(QStringLiteral("NemrixServiceAgentStartService : Success Start"));
            return true;
        }
        LogEvent(QStringLiteral("NemrixServiceAgentStartService : Fail Start"));
    } catch (const std::exception& failure) {
        LogEvent("NemrixServiceAgentStartService Error : " + QString::fromUtf8(failure.what()));
    }
    return false;
}

// Having nothing to stop counts as success: a missing program file or service returns true with
// Installed false. After a successful removal Installed is still true, since it tells what was
// found at the start.
bool TNemrixServiceAgent::NemrixServiceAgentStopService(bool Remove, bool& Installed) {
    Installed = false;
    try {
        if (!ServiceAgentExeExists()) {
            LogEvent(QStringLiteral("NemrixServiceAgentStopService : Not Exist File"));
            return true;
        }
        if (!FManager.exists(Name())) {
            LogEvent(QStringLiteral("NemrixServiceAgentStopService : Not Installed"));
            return true;
        }
        Installed = true;
        if (Remove) {
            if (const auto error = svc::uninstall(FManager, Name(), FClock); !error.empty()) {
                LogEvent("NemrixServiceAgentStopService : Fail Uninstall : " + FromStd(error));
                return false;
            }
            LogEvent(QStringLiteral("NemrixServiceAgentStopService : Success Uninstall"));
            return true;
        }
        const auto status = FManager.query(Name());
        // Every state but Stopped, including the ones in between, leads to a stop. An empty status
        // is treated like a service that is not running.
        if (status && status->state != svc::State::Stopped) {
            if (svc::stopAndWait(FManager, Name(), FClock)) {
                LogEvent(QStringLiteral("NemrixServiceAgentStopService : Success Stop"));
                return true;
            }
            LogEvent(QStringLiteral("NemrixServiceAgentStopService : Fail Stop"));
            return false;
        }
        LogEvent(QStringLiteral("NemrixServiceAgentStopService : Not Running"));
        return true;
    } catch (const std::exception& failure) {
        LogEvent("NemrixServiceAgentStopService Error : " + QString::fromUtf8(failure.what()));
        return false;
    }
}
