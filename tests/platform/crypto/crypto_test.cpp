#include "platform/crypto/crypto.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using engine::crypto::BytesOf;
using engine::crypto::CryptoError;
using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

Bytes ToBytes(std::string_view text) {
    auto span = BytesOf(text);
    return Bytes(span.begin(), span.end());
}

// Vectors from the OpenSSL command-line tool, not from this module:
//   openssl kdf -keylen LEN -kdfopt digest:SHA1 -kdfopt pass:PASS -kdfopt salt:SALT -kdfopt iter:N PBKDF2
// (hexpass: with the UTF-8 bytes for the non-ASCII pass phrase). The first row is also RFC 6070's.
struct Pbkdf2Case {
    std::string_view password;
    std::string_view salt;
    int iterations;
    std::string_view key;
};

TEST(Pbkdf2HmacSha1, MatchesReferenceVectors) {
    const Pbkdf2Case cases[] = {
        {"password", "salt", 1, "0C60C80F961F0E71F3A9B524AF6012062FE037A6"},
        // 25 bytes: a partial second SHA-1 block.
        {"password", "salt", 2, "EA6C014DC72D6F8CCD1ED92ACE1D41F0D8DE8957CAE9313626"},
        {"Tq7vMx2LpZ9cWn4K", "pK3t#Vb9", 1000,
         "778707DAF7FC1666BA4CEBC2BF96D6E328BE257F305BD9EFF2B75113693EA996"},
        {"Schl\xC3\xBCssel-2", "Salz1234", 1000,
         "6431052769BD930A28A6EE02324DF0A911C513C417D8639CF2AEFBBF9F14736F"},
        // Empty password and salt (pass: salt:); empty spans have no data pointer to hand over.
        {"", "", 1, "1E437A1C79D75BE61E91141DAE20AFFC4892CC99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " / " + std::string(c.salt));
        const Bytes expected = FromHex(c.key);
        EXPECT_EQ(engine::crypto::Pbkdf2HmacSha1(BytesOf(c.password), BytesOf(c.salt), c.iterations,
                                                 expected.size()),
                  expected);
    }
}

// Key 00..1F, IV A0..AF. Cipher texts from
//   printf '%s' PLAIN | openssl enc -aes-256-cbc -K 000102..1f -iv a0a1..af | xxd -p
struct AesCase {
    std::string_view plain;
    std::string_view cipher;
};

const Bytes testKey = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const Bytes testIv = FromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");

TEST(Aes256Cbc, MatchesReferenceVectorsAndRoundTrips) {
    const AesCase cases[] = {
        // Padding only: a whole block for the empty input and for 16 bytes, none missing for 15.
        {"", "600d07a3b9b2c4e4082153d6d1707aa6"},
        {"0123456789abcde", "faf47759527d2b5315157a385c428735"},
        {"0123456789abcdef", "ce1cf3a4e3b87b139ba3cff10ace35b606d96b2e184bf22b73d31ba4be14d8c9"},
        {"The quick brown fox jumps over 33",
         "64bac78bf92341822f9cb229d519900660f8668e754fa51ebbf5a423934e1a4fca1b6998898fc63f9aa24d708cb198d4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plain));
        const Bytes cipher = FromHex(c.cipher);
        EXPECT_EQ(engine::crypto::Aes256CbcEncrypt(testKey, testIv, BytesOf(c.plain)), cipher);
        EXPECT_EQ(engine::crypto::Aes256CbcDecrypt(testKey, testIv, cipher), ToBytes(c.plain));
    }
}

struct RejectCase {
    const char* what;
    Bytes key;
    Bytes iv;
    Bytes cipher;
};

TEST(Aes256Cbc, DecryptRejectsBadPaddingAndSizes) {
    const Bytes goodBlock = FromHex("600d07a3b9b2c4e4082153d6d1707aa6");  // the empty input above
    Bytes seventeenBytes = goodBlock;
    seventeenBytes.push_back(0);
    // Blocks whose decryption ends in invalid padding, from
    //   printf BLOCK | xxd -r -p | openssl enc -aes-256-cbc -nopad -K 000102..1f -iv a0a1..af
    const RejectCase cases[] = {
        {"padding byte 00", testKey, testIv, FromHex("dc9f01fd76b87c0d0f4be8850b0bece0")},
        {"padding byte 11 (above a block)", testKey, testIv, FromHex("fc1d038283ffc4d71a33a54aa8dd72cb")},
        {"padding 03 02 (inconsistent)", testKey, testIv, FromHex("3ebb657e2a2c49b7ec007b4d87558cdc")},
        {"empty input", testKey, testIv, {}},
        {"15 bytes", testKey, testIv, Bytes(goodBlock.begin(), goodBlock.end() - 1)},
        {"17 bytes", testKey, testIv, seventeenBytes},
        {"31-byte key", Bytes(testKey.begin(), testKey.end() - 1), testIv, goodBlock},
        {"15-byte IV", testKey, Bytes(testIv.begin(), testIv.end() - 1), goodBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(engine::crypto::Aes256CbcDecrypt(c.key, c.iv, c.cipher), CryptoError);
    }
    // The good block still decrypts with the same key and IV, so the rows above fail for their
    // own reason.
    EXPECT_TRUE(engine::crypto::Aes256CbcDecrypt(testKey, testIv, goodBlock).empty());
}

TEST(CryptoArguments, EncryptAndDeriveRejectWhatTheyCannotDo) {
    const Bytes plain = ToBytes("x");
    EXPECT_THROW(engine::crypto::Aes256CbcEncrypt(Bytes(16), testIv, plain), CryptoError);
    EXPECT_THROW(engine::crypto::Aes256CbcEncrypt(testKey, Bytes(32), plain), CryptoError);
    EXPECT_THROW(engine::crypto::Pbkdf2HmacSha1(BytesOf("p"), BytesOf("s"), 0, 32), CryptoError);
    EXPECT_THROW(engine::crypto::Pbkdf2HmacSha1(BytesOf("p"), BytesOf("s"), 1, 0), CryptoError);
    // The error is an ordinary runtime_error to callers that only catch std::exception.
    try {
        engine::crypto::Aes256CbcDecrypt(testKey, testIv, FromHex("dc9f01fd76b87c0d0f4be8850b0bece0"));
        ADD_FAILURE() << "bad padding was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("padding"), std::string::npos) << error.what();
    }
}

}  // namespace
