/*
 * Carries the signalling packets of file transfers between the web page and the transfers'
 * exchanges. On the way out, SendMessageP2PFile checks log-in, connection and the peer's presence,
 * then calls a script function in the page. On the way in, OnSocketIOP2PFile decodes and screens a
 * packet, and its Direction decides whether the receiving or the sending side looks up the
 * exchange. An offer without an exchange is checked and becomes a receive window. The list of
 * exchanges holds weak pointers, so a transfer lasts as long as someone else holds it.
 */
#include "uP2PFileClient.h"

#include "P2PFileOfferForm.h"
#include "P2PQueuedPoster.h"
#include "WebPage.h"
#include "uCommon_network.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uP2PFileRecvFrm.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"

#include <QCoreApplication>

namespace {

void Log(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Lang(const char* id, const char* text) {
    return GetPluginLangStr(QString::fromLatin1(id), QString::fromUtf8(text));
}

QString FeatureName() {
    return Lang("3712", "대용량 파일 전송");
}

// The body comes last. With an empty body the text ends in ", ", which is why callers that leave
// it out chop two characters.
QString PacketText(const TP2PFilePacketClass& packet, const QString& body) {
    return QStringList{Q(packet.WorkId),    Q(packet.TargetUid), Q(packet.Kind),
                       Q(packet.Direction), Q(packet.Status),    body}
        .join(QStringLiteral(", "));
}

// Without a member list everybody counts as offline.
bool IsOnlinePC(const QString& uid) {
    return MyInfo.OnlineMembersPC && MyInfo.OnlineMembersPC->Contains(uid);
}

}  // namespace

// The object is never deleted, so no destructor of it runs during static clean-up; the module
// inside is released at aboutToQuit instead.
TP2PFileClient& TP2PFileClient::Instance() {
    static TP2PFileClient* instance = new TP2PFileClient();
    return *instance;
}

// The application object must exist before the first call to Instance, since both the poster and
// the quit signal hang on it. After aboutToQuit FModule is null, which OpenListener and
// StopListener test for.
TP2PFileClient::TP2PFileClient()
    : FModule(std::make_unique<TP2PFileModule>(P2PQueuedPoster(QCoreApplication::instance()))) {
    // The module's threads are joined while the application's objects still exist.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [this] { FModule.reset(); });
}

TP2PFileSettings TP2PFileClient::Settings() const {
    return P2PFileSettingsFromMyInfo();
}

// Fills in the identity alone; clienttype and p2pmode are left to the caller, as RefuseOffer
// shows.
TP2PFileDataDetailInfoSender TP2PFileClient::Me() const {
    TP2PFileDataDetailInfoSender me;
    me.uid = MyInfo.UserUUID.toStdString();
    me.nick = MyInfo.NickName.toStdString();
    me.userid = MyInfo.UserID.toStdString();
    return me;
}

// Returns 1 when the page took the call and 0 otherwise. A 1 doesn't mean that the peer has
// received the packet. The checks run from the user's own state to the peer's, so the message
// names the nearest cause.
int TP2PFileClient::SendMessageP2PFile(const TP2PFilePacketClass& packet,
                                       const std::string& peerName) {
    if (MyInfo.LoginState != lsLoggedOn) {
        Log(QStringLiteral("SendMessageP2PFile FAIL: MY STATUS NOT LOGON"));
        return 0;
    }
    const QString caption = Lang("1000", "제플로 메신저");
    if (!MyInfo.IsSocketConnected) {
        Log(QStringLiteral("SendMessageP2PFile FAIL: SOCKET NOT CONNECTED"));
        Main->ThreadMessageBox(caption, Lang("1054", "서버와의 연결이 끊겼습니다.") +
                                            QStringLiteral(" ") +
                                            Lang("1051", "잠시 후 다시 시도해주세요."));
        return 0;
    }
    const QString target = Q(packet.TargetUid);
    // The user's own id passes without a look at the presence list, so a transfer to oneself is
    // possible.
    if (target == MyInfo.UserUUID || IsOnlinePC(target)) {
        const QString body = Q(packet.EncodedBody());
        Log(QStringLiteral("SendMessageP2PFile : ") + PacketText(packet, body));
        // Only the web application carries packets; another site shown there gets none.
        return RunInApplicationPage(
                   Main->MainPage(),
                   BuildPageCallback(QStringLiteral("onSendMessageP2P"),
                                     {TJsArg(QStringLiteral("file")), TJsArg(Q(packet.WorkId)),
                                      TJsArg(target), TJsArg(Q(packet.Kind)),
                                      TJsArg(Q(packet.Direction)), TJsArg(Q(packet.Status)),
                                      TJsArg(body), TJsArg(Q(peerName)), TJsArg(FeatureName())}))
                   ? 1
                   : 0;
    }
    Log(QStringLiteral("SendMessageP2PFile FAIL: OTHER STATUS OFFLINE"));
    // Packets of kind "message" fail with a log line alone. The cancel from RefuseOffer is one of
    // them, so refusing an offer from a peer who has left raises no box.
    if (packet.Kind != "message") {
        Main->ThreadMessageBox(caption,
                               Lang("5034", "%s님은 온라인 상태가 아닙니다.")
                                       .replace(QStringLiteral("%s"), Q(peerName)) +
                                   QStringLiteral("\r\n") +
                                   Lang("5035", "%s은(는) PC 버전에 접속된 사용자만 가능합니다.")
                                       .replace(QStringLiteral("%s"), FeatureName()));
    }
    return 0;
}

// Returns 0 once the module is gone, the same value that callers get for no listener.
int TP2PFileClient::OpenListener(const TP2PFileWorkPtr& job) {
    return FModule ? FModule->OpenListenerFor(job, Settings()) : 0;
}

void TP2PFileClient::StopListener() {
    if (FModule) {
        FModule->ActiveServerP2PFile(false, Settings());
    }
}

// Takes as many local addresses as ip.Private has room for and drops the rest; with fewer
// addresses the remaining slots keep their initial value.
TP2PFileDataDetailInfoIP TP2PFileClient::LocalAddresses() {
    QStringList addresses;
    TCommonClass::GetLocalIPList(addresses);
    TP2PFileDataDetailInfoIP ip;
    for (qsizetype i = 0; i < addresses.size() && i < qsizetype(ip.Private.size()); ++i) {
        ip.Private[size_t(i)] = addresses.at(i).toStdString();
    }
    ip.Public = MyInfo.ClientIP.toStdString();
    return ip;
}

// The caller must keep the returned pointer: the list holds it weakly, and once it is dropped Find
// no longer sees the transfer. Must not be called after the application has begun to quit, since
// FModule is dereferenced.
std::shared_ptr<TP2PFileExchange> TP2PFileClient::StartExchange(
    TP2PFileWorkParams params, std::shared_ptr<IP2PFileWorkEvents> events,
    TP2PFileDataDetailInfoSender me) {
    TP2PFileWorkPtr job =
        TP2PFileWorkInfo::Create(*FModule, std::move(params), Settings(), std::move(events));
    auto exchange = std::make_shared<TP2PFileExchange>(*this, std::move(job), std::move(me));
    // Clearing out ended transfers at each new start keeps the list from growing over a long
    // session.
    std::erase_if(FExchanges, [](const auto& weak) { return weak.expired(); });
    FExchanges.push_back(exchange);
    return exchange;
}

// The role, the work id and the peer must all agree. In a transfer to oneself both ends can share
// one work id and peer, and sendRole tells them apart. The peer test keeps a packet from another
// user with a known work id away from the job. Destroyed jobs are passed over even while their
// exchange is still held.
std::shared_ptr<TP2PFileExchange> TP2PFileClient::Find(bool sendRole, const std::string& workId,
                                                       const std::string& peerUid) {
    for (const auto& weak : FExchanges) {
        const auto exchange = weak.lock();
        if (exchange && !exchange->Job()->IsDestroyed() &&
            exchange->Job()->IsSendRole() == sendRole && exchange->Job()->WorkId() == workId &&
            exchange->Job()->PeerUid() == peerUid) {
            return exchange;
        }
    }
    return nullptr;
}

// Entry point for packets from the page. Decoding and handling sit in one try block, so a
// malformed packet ends in a log line and no exception reaches the caller.
void TP2PFileClient::OnSocketIOP2PFile(const QString& workId, const QString& targetUid,
                                       const QString& kind, const QString& direction,
                                       const QString& status, const QString& base64Body) {
    try {
        const TP2PFilePacketClass packet = TP2PFilePacketClass::FromPage(
            workId.toStdString(), targetUid.toStdString(), kind.toStdString(),
            direction.toStdString(), status.toStdString(), base64Body.toStdString());
        Log(QStringLiteral("OnSocketIOP2PFile : ") + PacketText(packet, Q(packet.BodyText())));
        const TP2PFileDataDetailInfoSender sender = packet.GetSender();
        if (sender.clienttype != "pc") {
            Log(QStringLiteral("OnSocketIOP2PFile : not match ClientType - sender : ") +
                QStringList{Q(sender.uid), Q(sender.nick), Q(sender.clienttype)}.join(
                    QStringLiteral(", ")));
            return;
        }
        // A packet for someone else (or a page that mixed users up) is no business of ours.
        if (targetUid != MyInfo.UserUUID || sender.uid.empty()) {
            Log(QStringLiteral("OnSocketIOP2PFile : not for this user : ") + targetUid);
            return;
        }
        // A false from the receiving side can mean "r2s" or an "s2r" packet it couldn't place;
        // OnSenderPacket tests the direction itself, so the second kind is dropped there.
        if (!OnReceiverPacket(packet)) {
            OnSenderPacket(packet);
        }
    } catch (const std::exception& error) {
        Log(QStringLiteral("OnSocketIOP2PFile Error: ") + QString::fromUtf8(error.what()));
    }
}

// True means that the packet is used up. A proposal with status "1" opens a window; one with
// another status is used up without any action. A repeated proposal for a running transfer is
// logged and doesn't open a second window.
bool TP2PFileClient::OnReceiverPacket(const TP2PFilePacketClass& packet) {
    if (packet.Direction != "s2r") {
        return false;
    }
    const std::string senderUid = packet.GetSender().uid;
    const QString notice = PacketText(packet, {}).chopped(2);
    const auto exchange = Find(false, packet.WorkId, senderUid);
    if (packet.Kind == "propose") {
        if (exchange) {
            Log(QStringLiteral("TFrmP2PFileRecv.OnSocketIOP2PFileEvent Recv : Exist Already "
                               "P2PFileWorkInfo : ") +
                notice);
            return false;
        }
        if (packet.Status == "1") {
            OpenReceiveWindow(packet);
        }
        return true;
    }
    if (!exchange) {
        Log(QStringLiteral("TFrmP2PFileRecv.OnSocketIOP2PFileEvent Recv : Not Found "
                           "P2PFileWorkInfo : ") +
            notice);
        return false;
    }
    exchange->OnPacket(packet);
    return true;
}

// The mirror of OnReceiverPacket for replies. There is no case for a new transfer here, because
// the sending side has its exchange before any reply can come.
bool TP2PFileClient::OnSenderPacket(const TP2PFilePacketClass& packet) {
    if (packet.Direction != "r2s") {
        return false;
    }
    const auto exchange = Find(true, packet.WorkId, packet.GetSender().uid);
    if (!exchange) {
        Log(QStringLiteral("TFrmP2PFileSend.OnSocketIOP2PFileEvent Send : Not Found "
                           "P2PFileWorkInfo : ") +
            PacketText(packet, {}).chopped(2));
        return false;
    }
    exchange->OnPacket(packet);
    return true;
}

void TP2PFileClient::RefuseOffer(const TP2PFilePacketClass& offer) {
    // The sender knows no refusal of its offer; a cancel ends its window with a reason instead of
    // leaving it waiting.
    const TP2PFileDataDetailInfoSender peer = offer.GetSender();
    // The direction is "r2s" because this client is the receiver of the offer, and the target is
    // the offer's sender, so the packet reaches the sending side over there.
    TP2PFilePacketClass cancel(offer.WorkId, peer.uid, "message", "r2s", "0");
    TP2PFileDataDetailInfoSender me = Me();
    me.clienttype = "pc";
    me.p2pmode = "p";
    cancel.SetSender(me);
    SendMessageP2PFile(cancel, peer.nick);
}

// Builds the parameters of a receiving job and passes them on after the tests succeed. The count
// is tested before the loop, which bounds the number of entries read: with a limit of 100, an
// offer of 101 is refused without reading one.
void TP2PFileClient::OpenReceiveWindow(const TP2PFilePacketClass& packet) {
    const int count = packet.GetFileCount();
    const QString refused =
        QStringLiteral("TFrmP2PFileRecv.OnSocketIOP2PFileEvent Recv : offer refused : ") +
        Q(packet.WorkId) + QStringLiteral(", ");
    // The sender keeps to these limits; an offer beyond them comes from no client of ours.
    if (MyInfo.GpsP2PFileUse != u"Y" || count <= 0 || count > MyInfo.P2PMaxFileCount) {
        Log(refused + QString::number(count));
        RefuseOffer(packet);
        return;
    }
    const TP2PFileDataDetailInfoSender sender = packet.GetSender();
    TP2PFileWorkParams params;
    params.IsSendRole = false;
    params.WorkId = packet.WorkId;
    params.PeerUid = sender.uid;
    params.PeerName = sender.nick;
    params.PeerUserId = sender.userid;
    params.DataKey = packet.GetWorkKey();
    for (int i = 0; i < count; ++i) {
        TP2PFileDataDetailInfoFile entry;
        packet.GetFile(i, entry);
        params.Files.push_back(std::move(entry));
    }
    // Its first header goes where the peer says: no byte of it may be the peer's beyond the form.
    if (const auto fault = P2PFileOfferFormFault(params)) {
        Log(refused + Q(*fault));
        return;
    }
    // The window shows the top-level entries: nothing may be written that it does not show.
    if (const auto unlisted = P2PFileUnlistedEntry(params.Files)) {
        // unlisted is an index into params.Files, so the entry has to be read before params is
        // moved away.
        const TP2PFileDataDetailInfoFile& entry = params.Files[*unlisted];
        Log(refused + QStringLiteral("entry outside the listed folders : ") + Q(entry.DirPath) +
            QStringLiteral(", ") + Q(entry.Name));
        return;
    }
    // The window takes over params; nothing here may use it after this.
    TFrmP2PFileRecv::OpenForOffer(std::move(params));
}
