// Texts, addresses, durations and version numbers.

#include "uCommon_text.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

// Stateless helpers that take strings and numbers apart or turn them into display text. The
// results depend on the arguments alone, so the calls need no order. The larger ones rest on
// smaller ones here: token lookup on the plain splitter, the address root on the trailing-slash
// helper, query parameters on a quote-aware splitter, and the version test on a three-number
// parser. The two list-filling functions append to the caller's list and do not clear it first.
QString TCommonClass::GetFileSizeText(qint64 size) {
    constexpr qint64 Kilo = 1024, Mega = 1048576, Giga = 1073741824;
    if (size < 0) {
        return QStringLiteral("0 KB");
    }
    // asprintf ignores the locale, so the decimal point stays a point everywhere.
    if (size < Kilo) {
        return QString::asprintf("%lld Byte", static_cast<long long>(size));
    }
    if (size < Mega) {
        return QString::asprintf("%.2f KB", static_cast<double>(size) / Kilo);
    }
    if (size < Giga) {
        return QString::asprintf("%.2f MB", static_cast<double>(size) / Mega);
    }
    return QString::asprintf("%.2f GB", static_cast<double>(size) / Giga);
}

// Empty parts are kept so positions stay meaningful: "a,,c" split at "," appends "a", "" and "c".
// An empty delimiter appends the whole text as one item.
void TCommonClass::SplitText(const QString& text, const QString& delimiter, QStringList& list) {
    if (delimiter.isEmpty()) {
        list << text;
        return;
    }
    list << text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString TCommonClass::GetTokenByIndex(const QString& text, const QString& delimiter, int index) {
    QStringList parts;
    SplitText(text, delimiter, parts);
    // A negative index reads the first part; value() gives an empty string for an index past the
    // end.
    return parts.value(std::max(index, 0));
}

QString TCommonClass::GetTextBeforeDot(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    return dot < 0 ? text : text.left(dot);
}

// The last dot counts only when it lies after the last "/", so "dir.d/file" has no extension and
// "a.tar.gz" gives "gz". Without any dot, -1 is below nameStart and the result is empty.
QString TCommonClass::GetFileExtNoDot(const QString& name) {
    const qsizetype nameStart = name.lastIndexOf(u'/') + 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < nameStart ? QString() : name.mid(dot + 1);
}

QString TCommonClass::ReplaceAllW(const QString& text, const QString& find,
                                  const QString& replacement) {
    // With an empty search text Qt would insert the replacement around every character.
    if (find.isEmpty()) {
        return text;
    }
    QString result = text;
    return result.replace(find, replacement, Qt::CaseSensitive);
}

QString TCommonClass::GetUrlRoot(const QString& address) {
    if (address.isEmpty()) {
        return {};
    }
    // The first "/" not preceded by "/" or ":" ends the host part.
    QString root = address;
    for (qsizetype i = 1; i < address.size(); ++i) {
        const QChar before = address.at(i - 1);
        if (address.at(i) == u'/' && before != u'/' && before != u':') {
            root = address.left(i + 1);
            break;
        }
    }
    return IncludeTrailingSlash(root);
}

QString TCommonClass::GetUrlLastPart(const QString& address) {
    qsizetype last = -1;
    for (const QChar separator : {u'&', u'/', u'=', u'\\'}) {
        last = std::max(last, address.lastIndexOf(separator));
    }
    return address.mid(last + 1);
}

bool TCommonClass::IsSlashAt(const QString& text, int index) {
    return index >= 0 && index < text.size() && text.at(index) == u'/';
}

QString TCommonClass::IncludeTrailingSlash(const QString& text) {
    return text.endsWith(u'/') ? text : text + u'/';
}

namespace {

// Splits like a string list's delimited text: at the delimiter and at blanks and control
// characters outside double quotes; a doubled quote inside quotes is one quote.
QStringList SplitDelimitedText(const QString& text, QChar delimiter) {
    QStringList items;
    qsizetype i = 0;
    const qsizetype size = text.size();
    auto skipBlanks = [&] {
        while (i < size && text.at(i) <= u' ') {
            ++i;
        }
    };
    skipBlanks();
    while (i < size) {
        QString item;
        if (text.at(i) == u'"') {
            for (++i; i < size; ++i) {
                if (text.at(i) == u'"') {
                    // The second quote of a pair is skipped here, so "" inside quotes adds one
                    // quote and does not close the item. An unclosed quote runs to the end of the
                    // text.
                    if (i + 1 < size && text.at(i + 1) == u'"') {
                        item += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i);
            }
        } else {
            // A delimiter at this point gives an empty item, which is how "a&&b" yields "a", ""
            // and "b". The delimiter is then consumed below, so the outer loop still advances.
            while (i < size && text.at(i) > u' ' && text.at(i) != delimiter) {
                item += text.at(i++);
            }
        }
        items << item;
        skipBlanks();
        if (i < size && text.at(i) == delimiter) {
            ++i;
            skipBlanks();
            // A delimiter at the very end stands before one more, empty item, which the outer loop
            // would not reach.
            if (i == size) {
                items << QString();
            }
        }
    }
    return items;
}

}  // namespace

void TCommonClass::GetURLParams(const QString& address, QStringList& list) {
    const qsizetype question = address.indexOf(u'?');
    // Without a "?" the whole text is taken as the query.
    const QString query = question < 0 ? address : address.mid(question + 1);
    for (QString item : SplitDelimitedText(query, u'&')) {
        // Order matters: the split comes before decoding, so an encoded "%26" stays inside its
        // value, and "+" becomes a blank before decoding, so "%2B" survives as a plus.
        // "a=1+2&b=%26" appends "a=1 2" and "b=&".
        item.replace(u'+', u' ');
        list << QUrl::fromPercentEncoding(item.toUtf8());
    }
}

QString TCommonClass::GetTimeSpanText(double seconds) {
    // Rounded to whole milliseconds first, then cut down to whole seconds. For 3725.4 this is
    // 3725400 ms: 1 hour, 2 minutes, 5 seconds. Zero hours and zero minutes are left out of the
    // text, while the seconds always appear.
    const qint64 ms = std::llround(seconds * 1000.0);
    const qint64 hours = ms / 3600000;
    const qint64 rest = ms % 3600000;
    qint64 minutes = 0, secs = 0;
    if (rest > 0) {
        minutes = rest / 60000;
        secs = (rest % 60000) / 1000;
    }
    const QString hourText = QString::fromUtf8("시간 ");
    const QString minuteText = QString::fromUtf8("분 ");
    const QString secondText = QString::fromUtf8("초");
    const QString secondsPart = QString::number(secs) + secondText;
    const QString minutesPart =
        minutes > 0 ? QString::number(minutes) + minuteText + secondsPart : secondsPart;
    return hours > 0 ? QString::number(hours) + hourText + minutesPart : minutesPart;
}

namespace {

// The first three dotted numbers; further parts are ignored, and fewer than three give no version
// at all.
std::optional<std::array<int, 3>> VersionNumbers(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() < 3) {
        return std::nullopt;
    }
    std::array<int, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        numbers[i] = parts[i].trimmed().toInt();  // not a number: 0
    }
    return numbers;
}

}  // namespace

bool TCommonClass::IsNewerVersion(const QString& current, const QString& candidate) {
    const auto currentNumbers = VersionNumbers(current);
    const auto candidateNumbers = VersionNumbers(candidate);
    // Arrays compare element by element as numbers, so 1.10.0 is newer than 1.9.5. Equal versions,
    // or either one unreadable, give false.
    return currentNumbers && candidateNumbers && *candidateNumbers > *currentNumbers;
}

QString TCommonClass::SafeRelativePath(const QString& path) {
    QString text = path.trimmed();
    // Done before the checks, so a leading "\" is refused as a root and "..\x" is split into parts
    // like "../x".
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) ||
        (text.size() >= 2 && text[1] == QLatin1Char(':'))) {
        return {};
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return {};
        }
    }
    const QStringList parts = text.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Empty parts come from doubled or trailing slashes, so "a//b" and "a/" are refused, not
        // repaired.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return {};
        }
    }
    return parts.join(QLatin1Char('/'));
}
