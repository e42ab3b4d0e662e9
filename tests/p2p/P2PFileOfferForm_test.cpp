// The values of an offer that reach the receiver's headers keep to their form: an offer as a
// client of ours makes it passes, and a line break or any other byte out of form in one of them
// refuses the offer.

#include "P2PFileOfferForm.h"
#include "P2PTestSupport.h"
#include "uP2PFileModule.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace p2ptest;

TEST(P2PFileOfferForm, OnlyValuesInTheirFormReachTheHeaders) {
    TTempFolder source;
    WriteFile(source.Path() / "top" / "a.txt", "a");
    // The work id and key of a real sending job, and its entries as they arrive.
    TP2PFileModule module;
    const auto sending = TP2PFileWorkInfo::Create(
        module, {.IsSendRole = true, .PeerUid = "peer", .Files = OfferOf({source.Path() / "top"})},
        TestSettings("sender-uid"), {});
    TP2PFileWorkParams ours;
    ours.WorkId = sending->WorkId();
    ours.DataKey = sending->DataKey();
    ours.PeerUid = "7d0c9a52-5f4e-4c1e-9a77-0b1e5d2c0003";
    ours.Files = AsReceived(sending->Files());
    ours.Files.push_back({});  // a null element of the offer
    sending->Destroy();
    ASSERT_EQ(P2PFileOfferFormFault(ours), std::nullopt);
    TP2PFileWorkParams keyless = ours;
    keyless.DataKey.clear();  // a peer that is not ours
    EXPECT_EQ(P2PFileOfferFormFault(keyless), std::nullopt);

    struct Case {
        const char* What;
        std::function<void(TP2PFileWorkParams&)> Change;
    };
    const Case cases[] = {
        {"line break in the work id",
         [](TP2PFileWorkParams& o) { o.WorkId = "0123456789abcdef012\r\nXYZ"; }},
        {"upper-case work id",
         [](TP2PFileWorkParams& o) { o.WorkId = "0123456789ABCDEF01234567"; }},
        {"short work id", [](TP2PFileWorkParams& o) { o.WorkId = "0123456789abcdef"; }},
        {"line break in the key",
         [](TP2PFileWorkParams& o) { o.DataKey = "abcdefghijkl\r\nPOST /x HT"; }},
        {"key of another length", [](TP2PFileWorkParams& o) { o.DataKey += "A"; }},
        {"line break in the uid", [](TP2PFileWorkParams& o) { o.PeerUid = "peer\r\nHost: x"; }},
        {"line break in a checksum",
         [](TP2PFileWorkParams& o) { o.Files[1].Crc = "1\r\nDELETE / HTTP/1.1\r\n"; }},
        {"signed checksum", [](TP2PFileWorkParams& o) { o.Files[1].Crc = "-1"; }},
        {"other type", [](TP2PFileWorkParams& o) { o.Files[0].Type = "\r\n"; }},
    };
    for (const Case& c : cases) {
        TP2PFileWorkParams offer = ours;
        c.Change(offer);
        EXPECT_NE(P2PFileOfferFormFault(offer), std::nullopt) << c.What;
    }
}

}  // namespace
