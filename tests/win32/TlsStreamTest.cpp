// TLS through Schannel against the loopback server's certificates: a good
// one carries bodies byte for byte, every bad one is refused with its reason.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteStream.h"
#include "platform/Socket.h"
#include "support/FaultServer.h"
#include "support/HttpTestServer.h"

using platform::ByteStream;
using platform::Socket;
using platform::SocketWait;
using platform::TlsFailure;
using testsupport::Certificate;

namespace {

constexpr int kTimeoutMs = 10000;

// Bytes unlike their neighbours, so that a lost, repeated or moved record shows.
Bytes Varied(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t state = 0x9e3779b9u;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

class TlsStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { HoldTestAuthority(); }
    static void TearDownTestSuite() { ReleaseTestAuthority(); }
    void SetUp() override {
        // The test run's server always speaks TLS: without it these tests fail, never pass unseen.
        ASSERT_TRUE(server_.Ready() && server_.TlsPort() != 0) << "no TLS loopback server";
        ASSERT_TRUE(TestAuthorityTrusted());
    }

    // A connection to the port showing `certificate`, by the name the certificates carry.
    std::unique_ptr<ByteStream> Connect(Certificate certificate, TlsFailure& failure) {
        failure = TlsFailure::None;
        socket_.Close();
        if (!socket_.StartConnect("localhost", server_.TlsPort(static_cast<int>(certificate))) ||
            socket_.WaitConnected(kTimeoutMs) != SocketWait::Ready) {
            ADD_FAILURE() << "no connection";
            return nullptr;
        }
        return platform::StartTls(socket_, "localhost", kTimeoutMs, failure);
    }

    // Asks for `path` and hands the body to `sink` as it comes, until the server closes.
    void Get(ByteStream& stream, const Text& path, const std::function<void(const std::uint8_t*, std::size_t)>& sink) {
        const std::string request = "GET " + server_.Path(path) + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        EXPECT_EQ(stream.Send(request.data(), request.size()), static_cast<long>(request.size()));
        std::string head;
        bool inBody = false;
        std::vector<std::uint8_t> chunk(64 * 1024);
        std::size_t total = 0;
        for (;;) {
            const long n = stream.Receive(chunk.data(), chunk.size());
            if (n == platform::kSocketWouldBlock) {
                if (stream.WaitReadable(kTimeoutMs) == SocketWait::Ready) continue;
                ADD_FAILURE() << "timed out after " << total << " bytes";
                return;
            }
            if (n <= 0) {
                EXPECT_EQ(n, platform::kSocketClosed) << "after " << total << " bytes";
                EXPECT_TRUE(inBody) << "no response head";
                return;
            }
            total += static_cast<std::size_t>(n);
            std::size_t skip = 0;
            if (!inBody) {
                head.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(n));
                const std::size_t end = head.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                inBody = true;
                skip = static_cast<std::size_t>(n) - (head.size() - end - 4);
            }
            sink(chunk.data() + skip, static_cast<std::size_t>(n) - skip);
        }
    }

    TestServer server_;
    Socket socket_;
};

TEST_F(TlsStreamTest, GoodCertificateCarriesBodiesByteForByte) {
    // A body of a few records, then one of many receive buffers' worth.
    for (const std::size_t size : {std::size_t{3 << 20} + 17, std::size_t{8} << 20}) {
        SCOPED_TRACE(size);
        const Bytes expected = Varied(size);
        server_.Route("/body", {{"bodyHex", Hex(expected)}});
        TlsFailure failure = TlsFailure::Handshake;
        const std::unique_ptr<ByteStream> stream = Connect(Certificate::Good, failure);
        ASSERT_TRUE(stream) << "refused: " << static_cast<int>(failure);
        EXPECT_EQ(failure, TlsFailure::None);
        Bytes body;
        body.reserve(size);
        Get(*stream, "/body", [&](const std::uint8_t* p, std::size_t n) { body.insert(body.end(), p, p + n); });
        EXPECT_EQ(body.size(), expected.size());
        EXPECT_TRUE(body == expected);
    }
}

TEST_F(TlsStreamTest, BadCertificatesAreRefusedWithTheirReason) {
    const struct {
        Certificate certificate;
        const char* name;
        TlsFailure failure;
    } cases[] = {
        {Certificate::WrongName, "another name", TlsFailure::WrongName},
        {Certificate::Expired, "expired", TlsFailure::Expired},
        {Certificate::SelfSigned, "self-signed", TlsFailure::UntrustedIssuer},
        // Wine's SSL policy lets this partial chain through: the chain's status must not.
        {Certificate::UnknownAuthority, "unknown authority, sent alone", TlsFailure::UntrustedIssuer},
        {Certificate::WrongUsage, "for client authentication only", TlsFailure::WrongUsage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsFailure failure = TlsFailure::None;
        EXPECT_EQ(Connect(c.certificate, failure), nullptr);
        EXPECT_EQ(static_cast<int>(failure), static_cast<int>(c.failure));
    }
}

TEST_F(TlsStreamTest, ServerThatSpeaksNoTlsFailsTheHandshake) {
    // One that never answers (within a short limit), and plain HTTP.
    for (const int port : {server_.SilentPort(), server_.Port()}) {
        SCOPED_TRACE(port);
        Socket socket;
        ASSERT_TRUE(socket.StartConnect("localhost", port));
        ASSERT_EQ(socket.WaitConnected(kTimeoutMs), SocketWait::Ready);
        TlsFailure failure = TlsFailure::None;
        EXPECT_EQ(platform::StartTls(socket, "localhost", 300, failure), nullptr);
        EXPECT_EQ(static_cast<int>(failure), static_cast<int>(TlsFailure::Handshake));
    }
}

// Not an assertion: the speed of one connection, for the record.
TEST_F(TlsStreamTest, ReadsALargeBodyOverOneConnection) {
    constexpr std::int64_t kSize = std::int64_t{64} << 20;
    server_.Route("/large", {{"generated", kSize}});
    TlsFailure failure = TlsFailure::Handshake;
    const std::unique_ptr<ByteStream> stream = Connect(Certificate::Good, failure);
    ASSERT_TRUE(stream) << "refused: " << static_cast<int>(failure);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t size = 0;
    std::int64_t others = 0;  // bytes other than the generated 'x'
    Get(*stream, "/large", [&](const std::uint8_t* p, std::size_t n) {
        size += static_cast<std::int64_t>(n);
        others += static_cast<std::int64_t>(n) - std::count(p, p + n, 'x');
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(size, kSize);
    EXPECT_EQ(others, 0);
    std::printf("TLS over one connection: %lld bytes in %.3f s, %.0f MiB/s\n", static_cast<long long>(size), seconds,
                size / seconds / 1048576.0);
}

}  // namespace
