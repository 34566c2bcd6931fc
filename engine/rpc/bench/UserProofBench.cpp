// The cost of one password tried against a captured challenge and proof: one
// PBKDF2 derivation of the engine's rounds and one HMAC (the work an offline
// guesser pays per guess), next to the HMAC keyed with the password itself.

#include "engine/rpc/served/UserProofKey.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kChallenge = std::string(64, 'a') + "$pbkdf2-sha256$100000$00112233445566778899aabbccddeeff";

void BM_UserProofPerGuess(benchmark::State& state) {
    int guess = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(UserProofFromChallenge("anna", "guess" + std::to_string(++guess), kChallenge));
}
BENCHMARK(BM_UserProofPerGuess)->Unit(benchmark::kMillisecond);

void BM_PasswordKeyedHmacPerGuess(benchmark::State& state) {
    int guess = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(HmacSha256Hex("guess" + std::to_string(++guess), kChallenge));
}
BENCHMARK(BM_PasswordKeyedHmacPerGuess)->Unit(benchmark::kMicrosecond);

} // namespace
