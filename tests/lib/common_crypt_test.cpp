// Vectors made with the openssl command line:
//   printf '<text>' | openssl enc -aes-256-cbc -K <key hex> -iv <iv hex> -a -A   (-nopad for raw)
#include <gtest/gtest.h>

#include "common_crypt_aes.h"
#include "common_crypt_base64.h"
#include "common_crypt_func.h"

namespace {

using namespace nemrixlib;

// Turns two digits at a time into one byte. A single digit left over at the end is dropped, and a
// pair that does not start with a hex digit makes stoi throw.
std::string bytesFromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16));
    }
    return bytes;
}

// 32 bytes select AES-256; the 16 bytes of the next key select AES-128.
const std::string kKey256 =
    bytesFromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const std::string kKey128 = bytesFromHex("000102030405060708090a0b0c0d0e0f");
const std::string kIv = bytesFromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");

// The base64 field is the ciphertext expected from encryption and also the input for decryption.
struct AesVector {
    std::string key;
    std::string plain;
    std::string base64;
};

TEST(AesCbc, MatchesOpensslBothWays) {
    // A text of exactly 16 bytes grows to 32, because a full block of padding is added; "hello"
    // fits in one block. The empty text is an exception: it gives an empty result with no padding
    // block.
    const std::vector<AesVector> vectors = {
        {kKey256, "0123456789abcdef", "zhzzpOO4exObo8/xCs41tgbZay4YS/Irc9MbpL4U2Mk="},
        {kKey256, "hello", "CIFbIPYtcmKN9scDri9KuA=="},
        {kKey256, R"({"Origin":"https://app.example"})",
         "vXrpbBnnsOIIzlK7DwMIi9P+UM6QfoJMON3u3nQWDy6j2CvltnXXJwhIv9WgnFp9"},
        {kKey128, "0123456789abcdef", "w49ms/LDSuLZ/mhaJULdi9AvBRZyxYk7ipEWB4F1YAY="},
        {kKey256, "", ""},
    };
    for (const auto& vector : vectors) {
        const auto encrypted = CommonCryptAesEncryptCBC(vector.key, kIv, vector.plain);
        ASSERT_TRUE(encrypted.ok()) << vector.plain;
        EXPECT_EQ(encrypted.value, vector.base64) << vector.plain;
        // Decrypts the known vector, not the output from above, so two matching mistakes cannot
        // cancel out.
        const auto decrypted = CommonCryptAesDecryptCBC(vector.key, kIv, vector.base64);
        ASSERT_TRUE(decrypted.ok()) << vector.plain;
        EXPECT_EQ(decrypted.value, vector.plain);
    }
}

TEST(AesCbc, LenientUnpaddingDropsWhatTheLastByteSays) {
    // Raw blocks "0123456789abcde\0" and "0123456789abcde\x20".
    const auto zeroLast = CommonCryptAesDecryptCBC(kKey256, kIv, "EGY5nN/gNrh+PV4IQm859A==");
    ASSERT_TRUE(zeroLast.ok());
    // A last byte of 0 removes nothing, so all 16 bytes come back. The explicit length keeps the
    // zero byte, which would otherwise end the literal.
    EXPECT_EQ(zeroLast.value, std::string("0123456789abcde\0", 16));

    const auto tooLarge = CommonCryptAesDecryptCBC(kKey256, kIv, "2Bclm0BX0/SSgMSohfWsXw==");
    // The last byte is 0x20, or 32, more than the 16 bytes there are to take away.
    EXPECT_FALSE(tooLarge.ok());
}

TEST(AesCbc, RefusesMalformedInputWithAnError) {
    // Correct Base64, but what it decodes to is one byte short of a block, so the refusal has to
    // come from the length check.
    const std::string fifteenBytes = CommonCryptBase64StdEncode(std::string(15, 'x'));
    // The other three rows are the good ciphertext of "hello" with one flaw each; the decoder
    // insists on the padding and does not skip line ends.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"15 bytes", fifteenBytes},
        {"not base64", "CIFbIPYtcmKN9scDri9KuA=!"},
        {"missing padding", "CIFbIPYtcmKN9scDri9KuA"},
        {"embedded newline", "CIFbIPYtcmKN\n9scDri9KuA=="},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_FALSE(CommonCryptAesDecryptCBC(kKey256, kIv, text).ok()) << name;
    }
}

TEST(AesCbc, KeySizes) {
    const auto twenty = CommonCryptAesEncryptCBC(std::string(20, 'k'), kIv, "x");
    ASSERT_FALSE(twenty.ok());
    EXPECT_EQ(*twenty.error, "key is not a multiple of the block size");
    // 48 is a multiple of 16 and so passes the check above, yet it is no AES key size and must
    // still be refused, when decrypting too.
    EXPECT_FALSE(CommonCryptAesEncryptCBC(std::string(48, 'k'), kIv, "x").ok());
    EXPECT_FALSE(
        CommonCryptAesDecryptCBC(std::string(48, 'k'), kIv, "CIFbIPYtcmKN9scDri9KuA==").ok());
}

// The results are raw bytes, not hex. Only 256 and 512 choose their own digest here; 384 and 1
// both fall back to SHA-1, so a caller who asks for 384 gets 20 bytes.
TEST(ShaBytes, ModeChoosesTheDigest) {
    // echo -n abc | sha1sum / sha256sum / sha512sum
    const std::string sha1 = bytesFromHex("a9993e364706816aba3e25717850c26c9cd0d89d");
    const std::string sha256 =
        bytesFromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(CommonCryptFuncShaBytes(256, "abc"), sha256);
    EXPECT_EQ(CommonCryptFuncShaBytes(512, "abc").size(), 64u);
    EXPECT_EQ(CommonCryptFuncShaBytes(384, "abc"), sha1);
    EXPECT_EQ(CommonCryptFuncShaBytes(1, "abc"), sha1);
}

TEST(Hmac, MatchesKnownVectorsWhateverKeyCameBeforeOnTheThread) {
    const std::string jefe =
        bytesFromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    const std::string empty =
        bytesFromHex("b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    // The second round returns to "Jefe" after the empty key, so a context still set up for the
    // previous key would give a wrong code. The empty key must work as a key of its own.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CommonCryptFuncHmac("SHA256", "Jefe", "what do ya want for nothing?"), jefe);
        EXPECT_EQ(CommonCryptFuncHmac("SHA256", "", ""), empty);
    }
    // The same key again restarts the context it left: each text still gets its own code.
    const std::string once = CommonCryptFuncHmac("SHA256", "Jefe", "other text");
    // Comes right after another text under the same key; anything left over from that text would
    // change the code.
    EXPECT_EQ(CommonCryptFuncHmac("SHA256", "Jefe", "what do ya want for nothing?"), jefe);
    EXPECT_EQ(CommonCryptFuncHmac("SHA256", "Jefe", "other text"), once);
    // A shorter and a longer key with the same beginning must not be taken for the key used just
    // before.
    EXPECT_NE(CommonCryptFuncHmac("SHA256", "Jef", "what do ya want for nothing?"), jefe);
    EXPECT_NE(CommonCryptFuncHmac("SHA256", "Jefe!", "what do ya want for nothing?"), jefe);
    EXPECT_EQ(CommonCryptFuncHmac("SHA512", "Jefe", "what do ya want for nothing?").size(), 64u);
    // An unknown digest name throws, unlike the AES and Base64 functions, which return their error
    // in the result.
    EXPECT_THROW(CommonCryptFuncHmac("NO-SUCH-DIGEST", "k", "d"), std::invalid_argument);
}

// Each added byte holds the number of bytes added: "abc" in blocks of 4 gets a single 1, and
// "abcd", already full, gets four 4s.
TEST(Pkcs5Padding, AlwaysAddsOneToBlockSizeBytes) {
    EXPECT_EQ(CommonCryptFuncPKCS5Padding("", 16), std::string(16, '\x10'));
    EXPECT_EQ(CommonCryptFuncPKCS5Padding("abc", 4), "abc\x01");
    EXPECT_EQ(CommonCryptFuncPKCS5Padding("abcd", 4), "abcd\x04\x04\x04\x04");
}

TEST(Base64, RawUrlAlphabetHasNoPadding) {
    // The 16 bits split into 62, 63 and, filled up with zeros, 60, which are "-", "_" and "8" in
    // this alphabet.
    EXPECT_EQ(CommonCryptBase64RawUrlEncode("\xfb\xff"), "-_8");
    EXPECT_EQ(CommonCryptBase64RawUrlDecode("-_8").value, "\xfb\xff");
    // The standard forms of the same bytes are refused: neither the padding sign nor "+" and "/"
    // belong to this alphabet.
    EXPECT_FALSE(CommonCryptBase64RawUrlDecode("-_8=").ok());
    EXPECT_FALSE(CommonCryptBase64RawUrlDecode("+/8").ok());
}

TEST(Base64, DecodesEveryLengthBackAndNamesTheFirstIllegalByte) {
    std::string bytes;
    // Lengths 0 to 39 cover each remainder of a division by 3, and so each form the last group can
    // take; the added byte varies so that the groups differ.
    for (int length = 0; length < 40; ++length) {
        EXPECT_EQ(CommonCryptBase64StdDecode(CommonCryptBase64StdEncode(bytes)).value, bytes);
        EXPECT_EQ(CommonCryptBase64RawUrlDecode(CommonCryptBase64RawUrlEncode(bytes)).value, bytes);
        bytes += static_cast<char>(length * 37 + 200);
    }
    // Positions count from 0, so the dot after five good characters is byte 5.
    EXPECT_EQ(*CommonCryptBase64RawUrlDecode("QUJDR.").error,
              "illegal base64 data at input byte 5");
    EXPECT_EQ(*CommonCryptBase64RawUrlDecode("QU*DRA").error,
              "illegal base64 data at input byte 2");
    // Four characters make three bytes, and the fifth alone carries 6 bits, too few for another
    // byte; the error names where that incomplete group begins.
    EXPECT_EQ(*CommonCryptBase64RawUrlDecode("QUJDR").error, "illegal base64 data at input byte 4");
    // One padding sign followed by a letter is no valid ending, and the error points at the sign,
    // not at the letter.
    EXPECT_EQ(*CommonCryptBase64StdDecode("QU=D").error, "illegal base64 data at input byte 2");
}

}  // namespace
