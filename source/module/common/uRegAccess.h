#pragma once
// The hive as the TRegInfo routines use it: keys below "Software\Zephlor" opened with creation,
// failures logged under the routine's name, and a value of the wrong kind treated as absent
// (logged) so that one bad value never stops the rest of a load.

#include <Registry.h>

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

class RegKey;

// One run of one TRegInfo routine.
class RegRoutine {
public:
    explicit RegRoutine(QString name) : name_(std::move(name)) {}

    // subPath below "Software\Zephlor", empty for that key itself; logs "OpenKey Failed".
    std::optional<RegKey> openKey(const QString& subPath) const;
    void logEvent(const QString& text) const;
    void logFailure(const std::exception& failure) const;

    // Runs body; a failure is logged and gives fallback (rule: routines never raise).
    template <class Body, class Result>
    Result run(Body&& body, Result fallback) const {
        try {
            return body();
        } catch (const std::exception& failure) {
            logFailure(failure);
            return fallback;
        }
    }
    template <class Body>
    void run(Body&& body) const {
        try {
            body();
        } catch (const std::exception& failure) {
            logFailure(failure);
        }
    }

    // One text value of the key at subPath, as the custom-data and extern-data routines keep
    // them: write, read (empty when absent), test, delete; failures logged, never raised.
    bool writeText(const QString& subPath, const QString& valueName, const QString& value) const;
    QString readText(const QString& subPath, const QString& valueName) const;
    bool textExists(const QString& subPath, const QString& valueName) const;
    bool deleteText(const QString& subPath, const QString& valueName) const;

    const QString& name() const { return name_; }

private:
    QString name_;
};

class RegKey {
public:
    RegKey(platform::registry::Key key, const RegRoutine& routine)
        : key_(std::move(key)), routine_(&routine) {}

    bool exists(const QString& name) const;
    // Any kind; for values that may be stored in more than one form.
    std::optional<platform::registry::Value> readRaw(const QString& name) const;
    std::optional<QString> readText(const QString& name) const;
    std::optional<quint32> readDword(const QString& name) const;
    std::optional<bool> readBool(const QString& name) const;
    std::optional<QByteArray> readBinary(const QString& name) const;

    void writeText(const QString& name, const QString& text);
    void writeDword(const QString& name, quint32 number);
    void writeBool(const QString& name, bool value) { writeDword(name, value ? 1 : 0); }
    void writeBinary(const QString& name, const QByteArray& bytes);
    void writeRaw(const QString& name, const platform::registry::Value& value);
    bool deleteValue(const QString& name);

private:
    std::optional<platform::registry::Value> readOfType(const QString& name,
                                                        platform::registry::ValueType type) const;
    platform::registry::Key key_;
    const RegRoutine* routine_;
};

// A name that may become one key below a fixed key: not empty, no "\", not "." or "..".
bool IsSafeKeyName(const QString& name);
// A path of such names joined by "\", so that it stays below the key it is appended to.
bool IsSafeKeyPath(const QString& path);

// "Software\Zephlor" joined with subPath.
QString settingsKeyPath(const QString& subPath);
std::string toStd(const QString& text);
