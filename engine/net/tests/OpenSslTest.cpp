// The TLS and crypto library loaded on first use: threads that ask at once get
// the one loaded table, and its functions work.
#include <gtest/gtest.h>

#include "engine/net/OpenSsl.h"

#include <barrier>
#include <string>
#include <thread>
#include <vector>

namespace {

// The barrier holds the threads until all eight have arrived, so their calls to OpenSsl() come as
// close together as possible.
TEST(OpenSsl, ThreadsAskingAtOnceShareOneLoadedLibrary) {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    // Each thread writes just the slot of its own index and the main thread reads after the joins,
    // so the vectors need no lock.
    std::vector<const net::TOpenSsl*> seen(kThreads);
    std::vector<std::string> digests(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            const net::TOpenSsl* crypto = net::OpenSsl();
            seen[t] = crypto;
            // The null is already in the thread's slot and its digest stays empty, so the checks
            // after the joins report it.
            if (!crypto) return;
            const std::string key = "key", text = "The quick brown fox jumps over the lazy dog";
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned length = 0;
            if (crypto->HMAC(crypto->EVP_sha256(), key.data(), static_cast<int>(key.size()),
                             reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest,
                             &length))
                digests[t] = net::DigestHex(digest, length);
        });
    for (auto& thread : threads)
        thread.join();
    // A failed load stops the test here with the loader's error, before the digests are compared.
    ASSERT_NE(seen[0], nullptr) << net::OpenSslError();
    EXPECT_TRUE(net::OpenSslError().empty());
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]) << t;
        EXPECT_EQ(digests[t], "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8") << t;
    }
}

TEST(OpenSsl, CleanseZeroesTheBytes) {
    std::string secret = "geheim";
    net::Cleanse(secret.data(), secret.size());
    // The expected string has six zero bytes: the content is cleared, the length stays.
    EXPECT_EQ(secret, std::string(6, '\0'));
    net::Cleanse(nullptr, 0); // nothing to do
}

} // namespace
