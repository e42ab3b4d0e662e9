/*
 * Maps icon indices to translated tip texts, and status messages to icons. A message is split into
 * mark and word, the word alone picks the index, and the index picks the text. The text table is
 * addressed by position, so its order must follow TTrayIconIndex.
 */
#include "uTrayStatus.h"

#include "uPlugin_lang.h"

#include <array>

namespace {

struct TStatusTextEntry {
    const char* Id;
    const char16_t* Default;
};

// By icon index; index 1 has no text.
const std::array<TStatusTextEntry, TrayIconCount> statusTexts{{
    {"1400", u"오프라인"},
    {nullptr, nullptr},
    {"1401", u"온라인"},
    {"1409", u"자동 자리비움 (모바일 알림)"},
    {"1408", u"자동 자리비움"},
    {"1410", u"잠금 모드"},
    {"1407", u"자리비움"},
    {"1402", u"회의 중"},
    {"1403", u"외근 중"},
    {"1404", u"식사 중"},
    {"1405", u"다른 용무 중"},
    {"1406", u"통화 중"},
}};

}  // namespace

QString TrayStatusText(int index) {
    // The range test has to come first, as it guards the table access after it.
    if (index < 0 || index >= TrayIconCount || statusTexts[index].Id == nullptr) {
        return {};
    }
    const TStatusTextEntry& entry = statusTexts[index];
    return GetPluginLangStr(QString::fromLatin1(entry.Id), QString::fromUtf16(entry.Default));
}

QString TrayTemporaryLockText() {
    return GetPluginLangStr(QStringLiteral("1411"), QStringLiteral("임시잠금 모드"));
}

TStatusMessage SplitStatusMessage(const QString& message) {
    // Tested first because front() needs a non-empty string. A lone "A" is therefore a mark,
    // although it is a letter.
    if (message.size() <= 1) {
        return {QString(), message};
    }
    if (message.front().isLetter()) {
        return {message, QString()};
    }
    // "#EAT" becomes the text EAT and the mark #.
    return {message.mid(1), message.left(1)};
}

std::optional<int> TrayIconForStatusText(const QString& text, bool mobileNotices) {
    // A message that was only a mark leaves an empty word, which means plain online.
    if (text.isEmpty()) {
        return tiOnline;
    }
    if (text == u"AUTOAWAY") {
        return mobileNotices ? tiAutoAwayMobile : tiAutoAway;
    }
    const std::pair<const char16_t*, int> words[] = {
        {u"MEET", tiMeeting}, {u"OUTSIDE", tiOutside}, {u"EAT", tiMeal},
        {u"DND", tiBusy},     {u"CALL", tiPhone},      {u"AWAY", tiAway},
    };
    for (const auto& [word, index] : words) {
        // Case counts: "meet" matches no entry and yields nullopt.
        if (text == QStringView(word)) {
            return index;
        }
    }
    return std::nullopt;
}
