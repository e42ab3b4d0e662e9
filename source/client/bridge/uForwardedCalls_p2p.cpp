// The page's P2P functions: signalling packets in, the send window opened, the user chooser's
// answer.

#include "uForwardedCallTables.h"

#include "uP2PFileClient.h"
#include "uP2PFileSendFrm.h"
#include "uProductInfo.h"

#include <variant>

namespace {

// Reads an argument as text whichever of the three kinds it holds: a string as it stands, a bool
// as "true" or "false", a number in decimal. An index past the end gives an empty string, so a
// shorter call still works. The last std::get throws std::bad_variant_access if TBridgeArg ever
// gains a kind that is not handled above it.
QString Text(const TBridgeMessage& message, qsizetype index) {
    if (index >= message.Args.size()) {
        return {};
    }
    const TBridgeArg& arg = message.Args.at(index);
    if (const auto* text = std::get_if<QString>(&arg)) {
        return *text;
    }
    if (const auto* flag = std::get_if<bool>(&arg)) {
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString::number(std::get<qint32>(arg));
}

// A real bool is taken directly; anything else goes through Text, so the number 1, "1" and " TRUE
// " are true, while 2, "yes" and a missing argument are false.
bool Flag(const TBridgeMessage& message, qsizetype index) {
    if (index >= message.Args.size()) {
        return false;
    }
    const TBridgeArg& arg = message.Args.at(index);
    if (const auto* flag = std::get_if<bool>(&arg)) {
        return *flag;
    }
    const QString text = Text(message, index).trimmed().toLower();
    return text == u"true" || text == u"1";
}

void SocketIOP2P(const TBridgeMessage& message) {
    // The match is exact and case-sensitive; a packet of another kind is dropped without a log
    // line.
    if (Text(message, 0) != u"file") {
        return;
    }
    TP2PFileClient::Instance().OnSocketIOP2PFile(Text(message, 1), Text(message, 2),
                                                 Text(message, 3), Text(message, 4),
                                                 Text(message, 5), Text(message, 6));
}

void OpenSendForm(const TBridgeMessage& message, bool withUserIds) {
    // The longer form inserts the receivers' user ids at index 3, which moves the send-now flag
    // from 3 to 4 and the file list from 4 to 5.
    const qsizetype shift = withUserIds ? 1 : 0;
    TOpenP2PFileSendFormEventData request;
    request.MyNick = Text(message, 0);
    // The sender's id comes from the client's own login data, not from the page's arguments.
    request.MyUserId = MyInfo.UserID;
    request.RecvUids = Text(message, 1);
    request.RecvNames = Text(message, 2);
    request.RecvUserIds = withUserIds ? Text(message, 3) : QString();
    request.SendNow = Flag(message, 3 + shift);
    request.Files = Text(message, 4 + shift);
    TFrmP2PFileSend::OpenP2PFileSendForm(request, false);
}

void OpenP2PFileSendForm(const TBridgeMessage& message) {
    OpenSendForm(message, false);
}

void OpenP2PFileSendForm2(const TBridgeMessage& message) {
    OpenSendForm(message, true);
}

// The request number arrives as text, and toLongLong turns text that is no number into 0. The user
// ids are the last argument, so the shorter form needs no index shift and passes an empty string
// for them.
void ResponseSelectUser(const TBridgeMessage& message, bool withUserIds) {
    TFrmP2PFileSend::ResponseSelectUserFormFor(Text(message, 0).trimmed().toLongLong(),
                                               Flag(message, 1), Text(message, 2), Text(message, 3),
                                               withUserIds ? Text(message, 4) : QString());
}

void ResponseSelectUserForm(const TBridgeMessage& message) {
    ResponseSelectUser(message, false);
}

void ResponseSelectUserForm2(const TBridgeMessage& message) {
    ResponseSelectUser(message, true);
}

constexpr TForwardedEntry P2PCalls[] = {
    {"pcFuncSocketIOP2P", SocketIOP2P},
    {"pcFuncOpenP2PFileSendForm", OpenP2PFileSendForm},
    {"pcFuncOpenP2PFileSendForm2", OpenP2PFileSendForm2},
    {"pcFuncResponseSelectUserForm", ResponseSelectUserForm},
    {"pcFuncResponseSelectUserForm2", ResponseSelectUserForm2},
};

}  // namespace

// The span points into a constant array of static storage, so it stays valid for the whole run.
std::span<const TForwardedEntry> ForwardedP2PCalls() {
    return P2PCalls;
}
