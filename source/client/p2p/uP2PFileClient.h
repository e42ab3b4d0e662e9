#pragma once
// The client's side of P2P signalling: it hands a job's packets to the page
// (window.onSendMessageP2P), takes the page's packets (pcFuncSocketIOP2P) to the exchange of their
// transfer, opens a receive window for a new offer, and owns the P2P module of the client.

#include "uP2PFileExchange.h"
#include "uP2PFileModule.h"

#include <QString>

#include <memory>
#include <vector>

class TP2PFileClient final : public IP2PFileSignalHost {
public:
    // The client's one instance, made on first use on the UI thread; its module goes when the
    // application quits.
    static TP2PFileClient& Instance();

    TP2PFileModule& Module() { return *FModule; }
    TP2PFileSettings Settings() const;
    // This user's sender object.
    TP2PFileDataDetailInfoSender Me() const;

    int SendMessageP2PFile(const TP2PFilePacketClass& packet, const std::string& peerName) override;
    int OpenListener(const TP2PFileWorkPtr& job) override;
    TP2PFileDataDetailInfoIP LocalAddresses() override;

    void OnSocketIOP2PFile(const QString& workId, const QString& targetUid, const QString& kind,
                           const QString& direction, const QString& status,
                           const QString& base64Body);

    // Makes a job for a window, lists its exchange and returns it.
    std::shared_ptr<TP2PFileExchange> StartExchange(TP2PFileWorkParams params,
                                                    std::shared_ptr<IP2PFileWorkEvents> events,
                                                    TP2PFileDataDetailInfoSender me);
    // The listener stops and ends the connections it took (log-out).
    void StopListener();

private:
    TP2PFileClient();
    std::shared_ptr<TP2PFileExchange> Find(bool sendRole, const std::string& workId,
                                           const std::string& peerUid);
    bool OnReceiverPacket(const TP2PFilePacketClass& packet);
    bool OnSenderPacket(const TP2PFilePacketClass& packet);
    void OpenReceiveWindow(const TP2PFilePacketClass& packet);
    void RefuseOffer(const TP2PFilePacketClass& offer);

    std::unique_ptr<TP2PFileModule> FModule;
    std::vector<std::weak_ptr<TP2PFileExchange>> FExchanges;
};
