// TRegInfo: window positions, transparency, stay-on-top and colours under "Form", and the
// values the page keeps under "Extern".
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "uFormPlacement.h"
#include "uProductInfo.h"
#include "uRegAccess.h"
#include "uRegInfo.h"

namespace {

// Keeps per-window settings as values under the "Form" key and the page's own values under
// "Extern". A value's name is built from a prefix for the kind of setting, the window's name and,
// for some windows, an id, so one key holds them all. Getters that receive the widget first move a
// value kept under the older class-based name to the newer one, then read it. A stored position is
// decoded, fitted by PlaceForm to the zoom level and the current work areas, and only then applied
// to the widget. Setters write only the newer name.
const QString kFormKey = QStringLiteral("Form");
// Both the upper limit of a transparency level and the level used when nothing usable is stored.
constexpr quint32 kOpaque = 200;

// Prefix + name, and "_" + id for the kinds kept per room or note.
QString formValueName(const QString& prefix, const QString& name, const QString& id) {
    // The id counts only for "chat" and "postit": prefix "PST_", name "chat" and id "12" give
    // "PST_chat_12", while any other name drops the id. Changing this rule leaves stored values
    // behind under names that are no longer read.
    const bool perItem = (name == u"chat" || name == u"postit") && !id.isEmpty();
    return prefix + name + (perItem ? u'_' + id : QString());
}

// Values kept by older versions under the class name the window stands for: the one it
// declares (a window class serving a table of kinds answers the kind's), else its own.
QString olderValueName(const QString& prefix, const QWidget* form, const QString& name,
                       const QString& id) {
    // The dynamic property is asked first because one window class can serve several kinds, and
    // its meta-object name would then be the same for all of them.
    const QVariant declared = form->property("FormClassName");
    const QString className = declared.isValid()
                                  ? declared.toString()
                                  : QString::fromLatin1(form->metaObject()->className());
    // The test uses the newer name, not the class name, so the id suffix follows the same rule as
    // in formValueName.
    const bool perItem = (name == u"chat" || name == u"postit") && !id.isEmpty();
    return prefix + className + (perItem ? u'_' + id : QString());
}

// Moves a value whatever its type, since it is read and written raw. An older value replaces one
// already stored under the newer name; once moved it is gone, so later calls stop at the read.
void moveOlderValue(RegKey& key, const QString& older, const QString& newer) {
    // Registry value names ignore case, so names that differ only in case are the same value.
    // Without this test the delete below would remove what was just written.
    if (older.compare(newer, Qt::CaseInsensitive) == 0)
        return;
    const auto value = key.readRaw(older);
    if (!value)
        return;
    // Write first, delete second: the other order would leave a moment with the value under
    // neither name.
    key.writeRaw(newer, *value);
    key.deleteValue(older);
}

void moveOlderPosition(RegKey& key, const QString& older, const QString& newer) {
    if (older.compare(newer, Qt::CaseInsensitive) == 0)
        return;
    const auto bytes = key.readBinary(older);
    // Only a 16-byte value is carried over. One of another length leaves the newer value as it
    // was, but is still deleted below.
    if (bytes && bytes->size() == 16)
        key.writeBinary(newer, *bytes);
    // Existence is asked separately so that an older value for which readBinary gave nothing is
    // removed too.
    if (key.exists(older))
        key.deleteValue(older);
}

QList<QRect> workAreas() {
    QList<QRect> areas;
    // Available geometry leaves out space reserved by the desktop, such as a taskbar, so a window
    // is measured against the area it can really use.
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QRect nearestWorkArea(const QWidget* form) {
    // Falls back from the widget's screen to the primary one, and to an empty rectangle when there
    // is no screen at all.
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

std::optional<TStoredPosition> readPosition(const RegKey& key, const QString& name) {
    const auto bytes = key.readBinary(name);
    // Empty both when the value is missing and when the decoder makes nothing of its bytes, so
    // callers treat the two alike.
    return bytes ? DecodeFormPosition(*bytes) : std::nullopt;
}

void applyPlacement(QWidget* form, const TFormPlacement& placement) {
    // The geometry is set before the maximized state so that the window has a normal size to
    // return to when it is restored. The flag is added to the present state, which keeps the other
    // flags.
    form->setGeometry(placement.Geometry);
    if (placement.Maximized)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

QString externKeyPath(const QString& keyName) {
    return QStringLiteral("Extern\\") + keyName;
}

}  // namespace

// The return value says whether a position was stored and decoded; Found comes from PlaceForm and
// is a separate answer. The form is placed even when nothing is stored, because PlaceForm then
// gets an empty position along with the default size.
bool TRegInfo::GetFormPosition(QWidget* Form, const QString& Name, const QString& Id,
                               int DefaultWidth, int DefaultHeight, bool& Found, int& Width,
                               int& Height) {
    Found = false;
    const RegRoutine routine(QStringLiteral("GetFormPosition"));
    const bool stored = routine.run(
        [&] {
            const QString valueName = formValueName(QStringLiteral("PST_"), Name, Id);
            std::optional<TStoredPosition> position;
            if (auto key = routine.openKey(kFormKey)) {
                // Must come before the read, or a position still kept under the older name would
                // be missed on this call.
                moveOlderPosition(*key, olderValueName(QStringLiteral("PST_"), Form, Name, Id),
                                  valueName);
                position = readPosition(*key, valueName);
            }
            const TFormPlacement placement =
                PlaceForm(position, MyInfo.ZoomLevel, workAreas(), nearestWorkArea(Form),
                          DefaultWidth, DefaultHeight);
            applyPlacement(Form, placement);
            Found = placement.Found;
            return position.has_value();
        },
        false);
    // Taken from the widget after placement, so the caller gets the size the form really has
    // rather than the stored or default one.
    Width = Form->width();
    Height = Form->height();
    return stored;
}

// Reads a position without a widget, so nothing is placed and no older value is moved: the older
// name needs the form's class. It returns true whenever a position was decoded, even if Found
// stays false.
bool TRegInfo::GetFormPositionOnlyReg(const QString& Name, const QString& Id, bool& Found,
                                      int& Width, int& Height) {
    Found = false;
    Width = Height = 0;
    const RegRoutine routine(QStringLiteral("GetFormPositionOnlyReg"));
    return routine.run(
        [&] {
            const auto key = routine.openKey(kFormKey);
            const auto position =
                key ? readPosition(*key, formValueName(QStringLiteral("PST_"), Name, Id))
                    : std::nullopt;
            if (!position)
                return false;
            if (position->IsMaximized()) {
                // A maximized position has no size of its own, so -1 for both marks it, with Found
                // left false. A position outside the work areas also leaves Found false, but with
                // sizes of 0.
                Width = Height = -1;
            } else if (IsRectOnWorkAreas(ZoomedTestRect(*position, MyInfo.ZoomLevel),
                                         workAreas())) {
                Found = true;
                // The zoomed rectangle serves only the visibility test; the size handed back is
                // the stored one. Left 100 and right 500 give a width of 400.
                Width = position->Right - position->Left;
                Height = position->Bottom - position->Top;
            }
            return true;
        },
        false);
}

void TRegInfo::SetFormPosition(QWidget* Form, const QString& Name, const QString& Id) {
    const RegRoutine routine(QStringLiteral("SetFormPosition"));
    routine.run([&] {
        auto key = routine.openKey(kFormKey);
        if (!key)
            return;
        // A maximized form is stored as a marker instead of its geometry, which would be the size
        // of the screen and not a size to restore.
        const TStoredPosition position = Form->isMaximized()
                                             ? TStoredPosition::Maximized()
                                             : TStoredPosition::FromRect(Form->geometry());
        key->writeBinary(formValueName(QStringLiteral("PST_"), Name, Id),
                         EncodeFormPosition(position));
    });
}

int TRegInfo::GetFormTransparent(QWidget* Form, const QString& Name, const QString& Id) {
    const RegRoutine routine(QStringLiteral("GetFormTransparent"));
    return routine.run(
        [&] {
            auto key = routine.openKey(kFormKey);
            if (!key)
                return int(kOpaque);
            const QString valueName = formValueName(QStringLiteral("TSP_"), Name, Id);
            moveOlderValue(*key, olderValueName(QStringLiteral("TSP_"), Form, Name, Id), valueName);
            const quint32 level = key->readDword(valueName).value_or(kOpaque);
            // Larger stored numbers come back as 200, so 255 reads as 200 while 120 stays 120.
            return int(level <= kOpaque ? level : kOpaque);
        },
        int(kOpaque));
}

void TRegInfo::SetFormTransparent(QWidget*, const QString& Name, int Level, const QString& Id) {
    const RegRoutine routine(QStringLiteral("SetFormTransparent"));
    routine.run([&] {
        // Out-of-range levels become fully opaque rather than being refused: -1 and 201 are both
        // stored as 200, while 0 is kept.
        const quint32 level = Level >= 0 && quint32(Level) <= kOpaque ? quint32(Level) : kOpaque;
        if (auto key = routine.openKey(kFormKey))
            key->writeDword(formValueName(QStringLiteral("TSP_"), Name, Id), level);
    });
}

bool TRegInfo::GetFormStayOnTop(QWidget* Form, const QString& Name, const QString& Id) {
    const RegRoutine routine(QStringLiteral("GetFormStayOnTop"));
    return routine.run(
        [&] {
            auto key = routine.openKey(kFormKey);
            if (!key)
                return false;
            const QString valueName = formValueName(QStringLiteral("SOT_"), Name, Id);
            // Moved before reading, as for transparency; a window with no value under either name
            // is not on top.
            moveOlderValue(*key, olderValueName(QStringLiteral("SOT_"), Form, Name, Id), valueName);
            return key->readBool(valueName).value_or(false);
        },
        false);
}

void TRegInfo::SetFormStayOnTop(QWidget*, const QString& Name, bool Value, const QString& Id) {
    const RegRoutine routine(QStringLiteral("SetFormStayOnTop"));
    routine.run([&] {
        if (auto key = routine.openKey(kFormKey))
            key->writeBool(formValueName(QStringLiteral("SOT_"), Name, Id), Value);
    });
}

QString TRegInfo::GetFormColor(const QString& Name, const QString& Id) {
    // Only "postit" has a colour of its own. Other names get an empty string without the registry
    // being opened, and SetFormColor ignores them in the same way.
    if (Name != u"postit")
        return {};
    const RegRoutine routine(QStringLiteral("GetFormColor"));
    return routine.run(
        [&] {
            const auto key = routine.openKey(kFormKey);
            return key ? key->readText(formValueName(QStringLiteral("CLR_"), Name, Id))
                             .value_or(QString())
                       : QString();
        },
        QString());
}

void TRegInfo::SetFormColor(const QString& Name, const QString& Id, const QString& Scheme) {
    if (Name != u"postit")
        return;
    const RegRoutine routine(QStringLiteral("SetFormColor"));
    routine.run([&] {
        if (auto key = routine.openKey(kFormKey))
            key->writeText(formValueName(QStringLiteral("CLR_"), Name, Id), Scheme);
    });
}

QString TRegInfo::GetAppFormColor() {
    const RegRoutine routine(QStringLiteral("GetAppFormColor"));
    return routine.run(
        [&] {
            const auto key = routine.openKey(kFormKey);
            // Shares the "CLR_" prefix with the note colours but has a fixed name, so it cannot
            // clash with "CLR_postit" or its variants with an id.
            return key ? key->readText(QStringLiteral("CLR_app")).value_or(QString()) : QString();
        },
        QString());
}

void TRegInfo::SetAppFormColor(const QString& Scheme) {
    const RegRoutine routine(QStringLiteral("SetAppFormColor"));
    routine.run([&] {
        if (auto key = routine.openKey(kFormKey))
            key->writeText(QStringLiteral("CLR_app"), Scheme);
    });
}

bool TRegInfo::ClearFormPosition() {
    const RegRoutine routine(QStringLiteral("ClearFormPosition"));
    return routine.run(
        [&] {
            // Deletes the whole "Form" key, so transparency, stay-on-top and all colours,
            // including the application's, go together with the positions.
            platform::registry::Key::deleteTree(platform::registry::Root::CurrentUser,
                                                toStd(settingsKeyPath(kFormKey)));
            return true;
        },
        false);
}

bool TRegInfo::SetRegistryExternData(const QString& KeyName, const QString& Name,
                                     const QString& Value) {
    // KeyName becomes part of a registry path below "Extern", so it is checked before the path is
    // built. The same test opens the other three methods for this data.
    if (!IsSafeKeyPath(KeyName))
        return false;
    return RegRoutine(QStringLiteral("SetRegistryExternData"))
        .writeText(externKeyPath(KeyName), Name, Value);
}

QString TRegInfo::GetRegistryExternData(const QString& KeyName, const QString& Name) {
    // A refused key gives an empty string, the same as an empty stored text;
    // ExistRegistryExternData can tell whether a value is there.
    if (!IsSafeKeyPath(KeyName))
        return {};
    return RegRoutine(QStringLiteral("GetRegistryExternData"))
        .readText(externKeyPath(KeyName), Name);
}

bool TRegInfo::ExistRegistryExternData(const QString& KeyName, const QString& Name) {
    if (!IsSafeKeyPath(KeyName))
        return false;
    return RegRoutine(QStringLiteral("ExistRegistryExternData"))
        .textExists(externKeyPath(KeyName), Name);
}

bool TRegInfo::DeleteRegistryExternData(const QString& KeyName, const QString& Name) {
    if (!IsSafeKeyPath(KeyName))
        return false;
    return RegRoutine(QStringLiteral("DeleteRegistryExternData"))
        .deleteText(externKeyPath(KeyName), Name);
}
