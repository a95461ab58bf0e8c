// TLS through OpenSSL over the program's own non-blocking socket: a small
// BIO hands OpenSSL the socket's Send and Receive, so their meanings (would
// block, closed, failed) carry through unchanged.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/ByteStream.h"
#include "platform/posix/OpenSslFailure.h"

namespace platform {

namespace {

// The BIO only borrows the socket that StartTls attaches to it, so the socket must outlive the
// stream.
Socket& SocketOf(BIO* bio) {
    return *static_cast<Socket*>(BIO_get_data(bio));
}

int BioWrite(BIO* bio, const char* data, int size) {
    // Flags left from the last call would make a real failure look like one to try again.
    BIO_clear_retry_flags(bio);
    const long n = SocketOf(bio).Send(data, static_cast<std::size_t>(size));
    if (n > 0) return static_cast<int>(n);
    // The flag is what tells the two kinds of -1 apart: with it SSL_get_error reports WANT_WRITE,
    // without it a failure.
    if (n == kSocketWouldBlock) BIO_set_retry_write(bio);
    return -1;
}

int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    const long n = SocketOf(bio).Receive(data, static_cast<std::size_t>(size));
    if (n >= 0) return static_cast<int>(n);  // 0: the peer closed
    if (n == kSocketWouldBlock) BIO_set_retry_read(bio);
    return -1;
}

long BioControl(BIO*, int command, long, void*) {
    // OpenSSL flushes during the handshake and takes 0 for a failure, so flush reports success
    // although nothing is buffered here.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    // OpenSSL does not read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    // C++ runs this initialiser once, even when several threads start streams together, and the
    // table then stays for the life of the process.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "skinhelper socket");
        BIO_meth_set_write(made, BioWrite);
        BIO_meth_set_read(made, BioRead);
        BIO_meth_set_ctrl(made, BioControl);
        BIO_meth_set_create(made, BioCreate);
        return made;
    }();
    return method;
}

// One context for the process: the system's trusted roots (SSL_CERT_FILE and
// SSL_CERT_DIR when set), TLS 1.2 at least, the peer always checked.
SSL_CTX* Context() {
    static SSL_CTX* const context = [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        // The null is kept too: later calls get it again, and StartTls then fails each time.
        if (!made) return made;
        SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
        SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(made);
        // With partial writes SSL_write may return after one record, so Send can take fewer bytes
        // than offered. The moving buffer lets a blocked Send be repeated from another address, as
        // long as the bytes are the same.
        SSL_CTX_set_mode(made, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        return made;
    }();
    return context;
}

}  // namespace

TlsFailure TlsFailureOfVerifyResult(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
            return TlsFailure::Handshake;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_INVALID_CA:
            return TlsFailure::UntrustedIssuer;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return TlsFailure::WrongName;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return TlsFailure::Expired;
        case X509_V_ERR_CERT_REVOKED:
            return TlsFailure::Revoked;
        case X509_V_ERR_INVALID_PURPOSE:
            return TlsFailure::WrongUsage;
        default:  // a chain or an extension that the check refuses
            return TlsFailure::UntrustedIssuer;
    }
}

namespace {

// Owns the SSL object, and through it the BIO, but not the socket. Send and Receive answer with
// the socket's own codes, so callers can treat a TLS stream and a plain one alike.
class OpenSslStream : public ByteStream {
public:
    OpenSslStream(Socket& socket, SSL* ssl) : socket_(socket), ssl_(ssl) {}
    ~OpenSslStream() override { SSL_free(ssl_); }
    OpenSslStream(const OpenSslStream&) = delete;
    OpenSslStream& operator=(const OpenSslStream&) = delete;

    SocketWait WaitReadable(int timeoutMs) override {
        // A record already read (or its start) is not on the socket any more.
        if (SSL_has_pending(ssl_)) return SocketWait::Ready;
        return socket_.WaitReadable(timeoutMs);
    }
    SocketWait WaitWritable(int timeoutMs) override { return socket_.WaitWritable(timeoutMs); }

    long Send(const void* data, std::size_t size) override {
        // OpenSSL uses a result of 0 for trouble, so an empty request is turned away before it
        // could be mistaken for that.
        if (size == 0) return kSocketFailed;
        // OpenSSL takes the length as an int; a larger request is cut to INT_MAX, and the returned
        // count shows how far it got.
        const int n = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        if (n > 0) return n;
        return Unfinished(n);
    }

    long Receive(void* data, std::size_t size) override {
        if (size == 0) return kSocketFailed;
        const int n = SSL_read(ssl_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        if (n > 0) return n;
        return Unfinished(n);
    }

private:
    // Has to follow directly on the SSL call, because SSL_get_error also looks at the thread's
    // error queue and the BIO's retry flags, which other calls may change.
    long Unfinished(int result) {
        switch (SSL_get_error(ssl_, result)) {
            case SSL_ERROR_WANT_READ:
            case SSL_ERROR_WANT_WRITE:
                return kSocketWouldBlock;
            case SSL_ERROR_ZERO_RETURN:
                return kSocketClosed;  // close_notify
            default:
                // A close without close_notify too: the bytes may have been cut.
                ERR_clear_error();
                return kSocketFailed;
        }
    }

    Socket& socket_;
    SSL* const ssl_;
};

}  // namespace

// Runs the handshake over a connected socket and returns the stream only once it is complete, the
// certificate check included; the other ways out give null. timeoutMs sets one deadline for the
// whole handshake, not for each wait.
std::unique_ptr<ByteStream> StartTls(Socket& socket, const Text& host, int timeoutMs, TlsFailure& failure,
                                     const std::atomic<bool>* stop) {
    // Set first, so that an early return or a timeout reports Handshake; only a refused
    // certificate replaces it with a closer reason.
    failure = TlsFailure::Handshake;
    SSL_CTX* context = Context();
    SSL* ssl = context ? SSL_new(context) : nullptr;
    BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
    // A failed step leaves those after it null, so one test covers all three, and SSL_free accepts
    // null.
    if (!bio) {
        SSL_free(ssl);
        // Errors left in the thread's queue could make SSL_get_error misjudge a later call, even
        // on another stream.
        ERR_clear_error();
        return nullptr;
    }
    BIO_set_data(bio, &socket);
    // The same BIO serves both directions; SSL takes over its single reference and frees it once.
    SSL_set_bio(ssl, bio, bio);
    // From here on the stream owns ssl, so the early returns below free it together with the BIO.
    auto stream = std::make_unique<OpenSslStream>(socket, ssl);

    // An address is checked against the certificate's IP names and is never
    // sent as the server name; a name is both.
    unsigned char address[16];
    // Only the success of the parse counts; the 16 bytes are what an IPv6 address needs.
    const bool literal =
        inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
    // A valid chain alone would also let in another host's certificate; this ties it to the host
    // asked for, and a mismatch makes SSL_connect fail.
    const bool named = literal
                           ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1
                           : SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
    // SSL_set1_host succeeds on an empty name but then checks no name at all, so an empty host
    // must stop here.
    if (host.empty() || !named) {
        ERR_clear_error();
        return nullptr;
    }

    // A timeout of zero or less becomes 1 ms, so the deadline lies just ahead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    for (;;) {
        // On a non-blocking socket this goes as far as it can; the next call after a wait carries
        // on from there.
        const int result = SSL_connect(ssl);
        if (result == 1) break;
        const int error = SSL_get_error(ssl, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            // A refused certificate ends the handshake here, and the verify result holds the
            // reason.
            failure = TlsFailureOfVerifyResult(SSL_get_verify_result(ssl));
            ERR_clear_error();
            return nullptr;
        }
        // Waits for the direction that OpenSSL asked for: during the handshake it may need to read
        // or to write. Anything but Ready gives up.
        if (WaitBefore(socket, error == SSL_ERROR_WANT_READ, deadline, stop) != SocketWait::Ready) return nullptr;
    }
    failure = TlsFailure::None;
    return stream;
}

}  // namespace platform
