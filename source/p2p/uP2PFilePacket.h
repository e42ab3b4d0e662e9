#pragma once
// TP2PFilePacketClass: one signalling packet of a transfer (work id, target uid, kind,
// direction, status) and its JSON body {"sender":{},"ip":{},"work":{},"file":[]}. On its way
// through the page the body travels as JSON text in the code page, Base64-encoded.

#include "uP2PFileWorkInfo.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

struct TP2PFileDataDetailInfoSender {
    std::string uid, nick, userid, clienttype, p2pmode;
};

class TP2PFilePacketClass {
public:
    // An empty jsonText gives the skeleton; a text that is not a JSON object throws
    // std::runtime_error.
    TP2PFilePacketClass(std::string workId, std::string targetUid, std::string kind,
                        std::string direction, std::string status,
                        const std::string& jsonText = {});
    // A packet as the page hands it over: the body is Base64 of code-page text. Throws
    // std::runtime_error ("Base64: Incorrect string format", or the JSON parser's message).
    static TP2PFilePacketClass FromPage(std::string workId, std::string targetUid, std::string kind,
                                        std::string direction, std::string status,
                                        const std::string& base64Body);

    std::string WorkId, TargetUid, Kind, Direction, Status;

    // The body's JSON text: no indentation, non-ASCII left as it is (UTF-8).
    std::string BodyText() const;
    // The body as the page carries it.
    std::string EncodedBody() const;

    TP2PFileDataDetailInfoSender GetSender() const;
    void SetSender(const TP2PFileDataDetailInfoSender& sender);
    bool GetWork(std::int64_t& index, std::int64_t& pos) const;
    void SetWork(std::int64_t index, std::int64_t pos);
    // The transfer's data key in "work" (clients of this project only; others neither write
    // nor read it): empty when there is none.
    std::string GetWorkKey() const;
    void SetWorkKey(const std::string& key);
    // Why a side refused the transfer, in "work" of its cancel (clients of this project only;
    // another peer reads the plain cancel): a text id and the limit it names, in bytes.
    struct TRefusal {
        int TextId = 0;
        std::int64_t Limit = 0;
    };
    std::optional<TRefusal> GetWorkRefusal() const;
    void SetWorkRefusal(const TRefusal& refusal);
    // Appends one entry; its "name" is the file-name part of entry.Name.
    void SetFiles(const TP2PFileDataDetailInfoFile& entry);
    int GetFileCount() const;
    // False when there is no such entry or it is not an object.
    bool GetFile(int index, TP2PFileDataDetailInfoFile& entry) const;
    TP2PFileDataDetailInfoIP GetIP() const;
    void SetIP(const TP2PFileDataDetailInfoIP& ip);

private:
    nlohmann::json FBody;
};
