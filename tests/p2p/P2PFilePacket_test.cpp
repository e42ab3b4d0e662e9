// The signalling packet's body through the page's form and back.

#include "uP2PFilePacket.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Everything set on the packet goes through EncodedBody and FromPage, so quotes, a backslash and
// Korean text must survive both the JSON and the base64 step.
TEST(P2PFilePacket, TheBodySurvivesThePagesFormWithKoreanAndQuotedTexts) {
    TP2PFilePacketClass packet("0123456789abcdef01234567", "uid-r", "connect", "s2r", "1");
    packet.SetSender({"uid-s", "김 \"따옴표\" \\", "kim", "pc", "p"});
    TP2PFileDataDetailInfoIP ip;
    ip.Private = {"10.0.0.1", "10.0.0.2", "", "", ""};
    ip.Public = "127.0.0.1";
    ip.Port = 55713;
    packet.SetIP(ip);
    packet.SetFiles({0, "", "/home/u/자료 폴더", 0, "", "D"});
    // The size lies above the 32-bit range, so a narrowing anywhere on the way would show in the
    // comparison below.
    packet.SetFiles({1, "자료 폴더", "/home/u/자료 폴더/큰 파일.bin", 5000000000, "123", "F"});

    const TP2PFilePacketClass back =
        TP2PFilePacketClass::FromPage(packet.WorkId, packet.TargetUid, packet.Kind,
                                      packet.Direction, packet.Status, packet.EncodedBody());
    EXPECT_EQ(back.GetSender().nick, "김 \"따옴표\" \\");
    EXPECT_EQ(back.GetIP().Private[1], "10.0.0.2");
    EXPECT_EQ(back.GetIP().Port, 55713);
    ASSERT_EQ(back.GetFileCount(), 2);
    TP2PFileDataDetailInfoFile entry;
    ASSERT_TRUE(back.GetFile(1, entry));
    EXPECT_EQ(entry.Name, "큰 파일.bin");  // the name only, never the sender's path
    EXPECT_EQ(entry.DirPath, "자료 폴더");
    EXPECT_EQ(entry.Size, 5000000000);
    // Two entries were set, so index 2 is the first one past the end and must give false.
    EXPECT_FALSE(back.GetFile(2, entry));
}

// Seven addresses meet five slots: "e" lands in the last one, "f" and "g" are dropped, and the
// fields after the list are still read.
TEST(P2PFilePacket, AddressListsKeepTheirFirstFive) {
    const TP2PFilePacketClass packet(
        "w", "t", "connect", "r2s", "1",
        R"({"ip":{"private":["a","b","c","d","e","f","g"],"public":"p","port":1}})");
    const TP2PFileDataDetailInfoIP ip = packet.GetIP();
    EXPECT_EQ(ip.Private[4], "e");
    EXPECT_EQ(ip.Public, "p");
}

TEST(P2PFilePacket, BodiesThatAreNotBase64OrNotJsonAreRefused) {
    // Base64 text comes in groups of four characters, so the three of "abc" already fail on
    // length. The other two decode, and fail at the JSON step or because the top level is no
    // object.
    for (const char* body : {"abc", "bm90IGpzb24=", "WzEsMl0="}) {  // bad length, text, array
        EXPECT_THROW(TP2PFilePacketClass::FromPage("w", "t", "propose", "s2r", "1", body),
                     std::runtime_error)
            << body;
    }
    // A null entry is no entry.
    const TP2PFilePacketClass nulls("w", "t", "propose", "s2r", "1",
                                    R"({"file":[null,{"name":"x"}]})");
    TP2PFileDataDetailInfoFile entry;
    // The null entry still holds its place, so "x" stays at index 1 and does not move up to 0.
    EXPECT_FALSE(nulls.GetFile(0, entry));
    EXPECT_TRUE(nulls.GetFile(1, entry));
}

}  // namespace
