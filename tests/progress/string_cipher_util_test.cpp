#include "progress/string_cipher_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Orvane::Utils::CipherError;
using Orvane::Utils::StringCipherUtil;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string ToLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Restores the process-wide defaults and the cache switch, which some tests change.
class StringCipherUtilTest : public ::testing::Test {
protected:
    void TearDown() override {
        StringCipherUtil::SetDefaultPassPhrase(passPhrase_);
        StringCipherUtil::SetDefaultInitVectorBytes(initVector_);
        StringCipherUtil::SetDefaultSalt(salt_);
        StringCipherUtil::SetKeyCacheEnabled(cacheEnabled_);
    }

    StringCipherUtil& cipher = StringCipherUtil::Instance();

private:
    std::string passPhrase_ = StringCipherUtil::DefaultPassPhrase();
    Bytes initVector_ = StringCipherUtil::DefaultInitVectorBytes();
    Bytes salt_ = StringCipherUtil::DefaultSalt();
    bool cacheEnabled_ = StringCipherUtil::KeyCacheEnabled();
};

// The build's defaults: pass phrase "Tq7vMx2LpZ9cWn4K", salt "pK3t#Vb9", IV "Hs81Qw5mRt67Ny03".
// Cipher texts from the OpenSSL command-line tool, not from the code under test:
//   K=$(openssl kdf -keylen 32 -kdfopt digest:SHA1 -kdfopt pass:Tq7vMx2LpZ9cWn4K
//         -kdfopt salt:'pK3t#Vb9' -kdfopt iter:1000 PBKDF2 | tr -d :)
//   printf '%s' TEXT | openssl enc -aes-256-cbc -K $K -iv $(printf Hs81Qw5mRt67Ny03 | xxd -p)
//     | xxd -p -u | tr -d '\n' | sed 's/../&-/g; s/-$//'
// (each command on one line).
// The last row used -kdfopt hexpass:$(printf 'Schlüssel-2' | xxd -p) -kdfopt salt:Salz1234.
struct KnownAnswer {
    std::string text;
    std::optional<std::string> passPhrase;
    std::optional<Bytes> salt;
    std::string cipherText;
};

const std::string germanText = "Grüße aus der Hauptstraße → 5 €";
const std::string otherPassPhrase = "Schlüssel-2";
const Bytes otherSalt = ToBytes("Salz1234");
const std::string linie42UnderOtherKey = "95-A4-44-CB-8C-3F-C9-93-41-C6-EE-B2-14-54-CC-F5";

const KnownAnswer knownAnswers[] = {
    {"", std::nullopt, std::nullopt, "88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A"},
    {"Hello", std::nullopt, std::nullopt, "72-03-63-A4-E1-C7-8F-F2-6C-34-9B-32-55-78-DD-62"},
    {"ABCDEFGHIJKLMNO", std::nullopt, std::nullopt, "6D-61-64-4A-D3-2C-BC-BA-6B-DA-CC-28-36-06-3A-61"},
    {"ABCDEFGHIJKLMNOP", std::nullopt, std::nullopt,
     "70-6F-AE-37-48-75-80-8A-6A-ED-C2-FF-C6-87-B8-8E-7E-DA-6C-A8-07-32-83-CB-62-82-23-D6-DA-6E-BA-43"},
    {germanText, std::nullopt, std::nullopt,
     "9D-15-40-D1-5E-90-A3-B6-0E-90-BC-81-2C-11-0F-E8-41-00-5E-1B-46-8C-86-CA-93-9A-44-29-1F-8F-98-2A-"
     "55-E3-A9-78-30-BB-03-18-55-F6-1B-2C-67-FB-E4-FA"},
    {"Linie 42", otherPassPhrase, otherSalt, linie42UnderOtherKey},
};

TEST_F(StringCipherUtilTest, MatchesReferenceCipherTextsBothWays) {
    for (const auto& c : knownAnswers) {
        SCOPED_TRACE(c.text);
        // Empty, 5 and 15 bytes take one block (47 characters); 16 bytes take two (95).
        const std::size_t bytes = (c.text.size() / 16 + 1) * 16;
        ASSERT_EQ(c.cipherText.size(), bytes * 3 - 1);
        EXPECT_EQ(cipher.Encrypt(c.text, c.passPhrase, c.salt), c.cipherText);
        EXPECT_EQ(cipher.Encrypt(c.text, c.passPhrase, c.salt), c.cipherText) << "not deterministic";
        EXPECT_EQ(StringCipherUtil().Encrypt(c.text, c.passPhrase, c.salt), c.cipherText) << "per instance";
        EXPECT_EQ(cipher.Decrypt(c.cipherText, c.passPhrase, c.salt), c.text);
        EXPECT_EQ(cipher.Decrypt(ToLower(c.cipherText), c.passPhrase, c.salt), c.text);
    }
}

TEST_F(StringCipherUtilTest, NullMeansNothingOrTheCurrentDefault) {
    EXPECT_EQ(cipher.Encrypt(std::nullopt), std::nullopt);
    EXPECT_EQ(cipher.Decrypt(std::nullopt), std::nullopt);
    EXPECT_EQ(cipher.Decrypt(""), std::nullopt);
    EXPECT_EQ(cipher.Encrypt("Hello", StringCipherUtil::DefaultPassPhrase(), StringCipherUtil::DefaultSalt()),
              cipher.Encrypt("Hello"));

    // A null argument reads the default at call time, not the build's value.
    StringCipherUtil::SetDefaultPassPhrase(otherPassPhrase);
    StringCipherUtil::SetDefaultSalt(otherSalt);
    EXPECT_EQ(cipher.Encrypt("Linie 42"), linie42UnderOtherKey);
    EXPECT_EQ(cipher.Decrypt(linie42UnderOtherKey), "Linie 42");
}

TEST_F(StringCipherUtilTest, SharedInstanceKeepsTheBuildIv) {
    EXPECT_EQ(cipher.InitVectorBytes, ToBytes("Hs81Qw5mRt67Ny03"));
    StringCipherUtil::SetDefaultInitVectorBytes(ToBytes("0123456789ABCDEF"));

    EXPECT_EQ(StringCipherUtil::Instance().InitVectorBytes, ToBytes("Hs81Qw5mRt67Ny03"));
    const StringCipherUtil fresh;
    EXPECT_EQ(fresh.InitVectorBytes, ToBytes("0123456789ABCDEF"));
    // The instance's IV is the one used: two blocks, so a wrong IV passes the padding check and
    // only the first block comes out different.
    const std::string text = "ABCDEFGHIJKLMNOP";
    const auto underFresh = fresh.Encrypt(text);
    EXPECT_NE(underFresh, cipher.Encrypt(text));
    EXPECT_EQ(fresh.Decrypt(underFresh), text);
    EXPECT_NE(cipher.Decrypt(underFresh), text);
}

TEST_F(StringCipherUtilTest, AcceptsAnyHexSpellingOfTheBytes) {
    // Encrypt("") under the defaults, with its 0D and 88 bytes spelled differently.
    const std::string spellings[] = {
        "88-7a-c5-0d-9e-f2-96-d3-88-c4-74-58-da-ee-fd-8a",
        "88-7A-C5-D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A",
        "0088-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A",
    };
    for (const auto& text : spellings) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cipher.Decrypt(text), "");
    }
}

TEST_F(StringCipherUtilTest, RejectsCipherTextsEncryptCouldNotHaveMade) {
    // Each row names the reason, since a wrongly parsed piece would usually fail the padding
    // check anyway and hide a parser that lets it through.
    const std::pair<std::string, std::string> rejected[] = {
        {"ZZ-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A", "piece 1 \"ZZ\" is not a hexadecimal number"},
        {"88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-100", "piece 16 \"100\" exceeds 255"},
        {"88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A-", "piece 17 \"\" is empty"},
        {"88-7A-C5-0D-9E-F2-96-D3--C4-74-58-DA-EE-FD-8A", "piece 9 \"\" is empty"},
        {"-88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A", "piece 1 \"\" is empty"},
        {" 88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A", "piece 1 \" 88\" is not a hexadecimal"},
        {"0x88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A", "piece 1 \"0x88\" is not a hexadecimal"},
        {"88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD", "15 bytes is not a whole number of blocks"},
        {"88-7A-C5-0D-9E-F2-96-D3-88-C4-74-58-DA-EE-FD-8A-00", "17 bytes is not a whole number of blocks"},
        // A block of zeros encrypted with -nopad under the default key and IV: its last byte
        // decrypts to 00, which is no valid padding.
        {"70-9A-C8-6E-A5-C7-B5-5A-F6-55-4A-17-6F-BD-34-84", "bad padding"},
    };
    for (const auto& [text, reason] : rejected) {
        SCOPED_TRACE(text);
        try {
            cipher.Decrypt(text);
            ADD_FAILURE() << "accepted";
        } catch (const CipherError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

TEST_F(StringCipherUtilTest, AnotherKeyNeverGivesThePlainTextBack) {
    const std::string texts[] = {"", "Hello", "ABCDEFGHIJKLMNOP", germanText};
    const std::pair<std::optional<std::string>, std::optional<Bytes>> otherKeys[] = {
        {otherPassPhrase, std::nullopt},
        {"Tq7vMx2LpZ9cWn4k", std::nullopt},  // one letter's case
        {std::nullopt, otherSalt},
    };
    for (const auto& text : texts) {
        for (const auto& [passPhrase, salt] : otherKeys) {
            SCOPED_TRACE(text + " / " + passPhrase.value_or("default pass phrase"));
            const auto encrypted = cipher.Encrypt(text, passPhrase, salt);
            try {
                EXPECT_NE(cipher.Decrypt(encrypted), text);
            } catch (const CipherError&) {
                // The usual outcome: the padding check fails.
            }
        }
    }
}

TEST_F(StringCipherUtilTest, DecryptedBytesAreAlwaysValidUtf8) {
    // Encrypt passes bytes through unchanged, so these reach the decoder as they stand.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"\xE2\x82\xAC \xF0\x9F\x9A\x8C", "\xE2\x82\xAC \xF0\x9F\x9A\x8C"},  // euro sign, bus: valid
        {"\xFF", replacement},
        {"A\xE2\x82", "A" + replacement},                           // truncated: one replacement
        {"\xE2\x82\x42", replacement + "B"},                        // cut short by an ASCII 'B'
        {"\xC0\xAF", replacement + replacement},                    // overlong '/'
        {"\xED\xA0\x80", replacement + replacement + replacement},  // surrogate U+D800
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
        {"\x80\x41", replacement + "A"},  // lone continuation byte
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(cipher.Decrypt(cipher.Encrypt(bytes)), expected);
    }
}

TEST_F(StringCipherUtilTest, KeyCacheChangesNoByte) {
    // Interleaved so that a cache keyed on the pass phrase or the salt alone hands out a wrong key.
    const std::pair<std::optional<std::string>, std::optional<Bytes>> keys[] = {
        {std::nullopt, std::nullopt},
        {std::nullopt, otherSalt},
        {otherPassPhrase, std::nullopt},
        {otherPassPhrase, otherSalt},
    };
    const std::string text = "Linie 42";
    StringCipherUtil::SetKeyCacheEnabled(false);
    std::vector<std::string> uncached;
    for (const auto& [passPhrase, salt] : keys) uncached.push_back(*cipher.Encrypt(text, passPhrase, salt));

    StringCipherUtil::SetKeyCacheEnabled(true);
    for (int round = 0; round < 2; ++round) {  // the second round is served from the cache
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", key " << i);
            const auto& [passPhrase, salt] = keys[i];
            EXPECT_EQ(cipher.Encrypt(text, passPhrase, salt), uncached[i]);
            EXPECT_EQ(cipher.Decrypt(uncached[i], passPhrase, salt), text);
        }
    }
    EXPECT_EQ(uncached[3], linie42UnderOtherKey);
}

}  // namespace
