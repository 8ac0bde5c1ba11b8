// Cost of the progress cipher on a short text, the size of a preference name or value, with the
// derived key cached and with a PBKDF2 derivation on every call. A preference read costs three
// cipher calls and a write two, so these figures times three is the store's cost per read.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/crypto/crypto.h"
#include "progress/string_cipher_util.h"

namespace {

using Orvane::Utils::StringCipherUtil;

const std::string shortText = "BusUnlocked_3";

void BM_Encrypt(benchmark::State& state) {
    StringCipherUtil::SetKeyCacheEnabled(state.range(0) != 0);
    auto& cipher = StringCipherUtil::Instance();
    for (auto _ : state) benchmark::DoNotOptimize(cipher.Encrypt(shortText));
    StringCipherUtil::SetKeyCacheEnabled(true);
}

void BM_Decrypt(benchmark::State& state) {
    StringCipherUtil::SetKeyCacheEnabled(state.range(0) != 0);
    auto& cipher = StringCipherUtil::Instance();
    const auto encrypted = cipher.Encrypt(shortText);
    for (auto _ : state) benchmark::DoNotOptimize(cipher.Decrypt(encrypted));
    StringCipherUtil::SetKeyCacheEnabled(true);
}

// The two parts of an uncached call on their own.
void BM_Pbkdf2Sha1_1000x32(benchmark::State& state) {
    const auto password = engine::crypto::BytesOf("Tq7vMx2LpZ9cWn4K");
    const auto salt = engine::crypto::BytesOf("pK3t#Vb9");
    for (auto _ : state) benchmark::DoNotOptimize(engine::crypto::Pbkdf2HmacSha1(password, salt, 1000, 32));
}

void BM_Aes256CbcEncrypt16(benchmark::State& state) {
    const std::vector<std::uint8_t> key(32, 7), iv(16, 9), plain(13, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(engine::crypto::Aes256CbcEncrypt(key, iv, plain));
}

BENCHMARK(BM_Encrypt)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decrypt)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pbkdf2Sha1_1000x32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Aes256CbcEncrypt16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
