// TLS through Schannel (SSPI). Schannel's own certificate check is turned
// off and done here instead: its automatic check lets untrusted, expired and
// wrong-name certificates through on some systems, and a chain that stops
// short of a root passes the SSL policy, so the chain's own status is checked
// too.

// The chain parameters with the time limit for fetching revocation lists.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "platform/ByteStream.h"

#include <windows.h>

#define SECURITY_WIN32
#define SCHANNEL_USE_BLACKLISTS
// SCH_CREDENTIALS needs UNICODE_STRING from here first.
#include <subauth.h>

#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UniqueHandle.h"

namespace platform {

namespace {

using UniqueChain = UniqueHandle<PCCERT_CHAIN_CONTEXT, CertFreeCertificateChain>;
using UniqueCertificate = UniqueHandle<PCCERT_CONTEXT, CertFreeCertificateContext>;

using Clock = std::chrono::steady_clock;

constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_RET_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
// Room for many records per recv: compacting then moves at most one partial record.
constexpr std::size_t kReceiveRoom = 256 * 1024;
// A TLS record's header: type, version, 16-bit length.
constexpr std::size_t kRecordHeader = 5;

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Frees an output token that SSPI allocated.
struct OutputToken {
    SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc desc{SECBUFFER_VERSION, 1, &buffer};
    ~OutputToken() {
        if (buffer.pvBuffer) FreeContextBuffer(buffer.pvBuffer);
    }
};

bool AcquireCredentials(CredHandle& credentials) {
    TimeStamp expiry{};
    const DWORD flags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    SCH_CREDENTIALS current{};
    current.dwVersion = SCH_CREDENTIALS_VERSION;
    current.dwFlags = flags;
    if (AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &current,
                                  nullptr, nullptr, &credentials, &expiry) == SEC_E_OK)
        return true;
    // Systems before SCH_CREDENTIALS know only the older structure.
    SCHANNEL_CRED older{};
    older.dwVersion = SCHANNEL_CRED_VERSION;
    older.dwFlags = flags;
    return AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &older,
                                     nullptr, nullptr, &credentials, &expiry) == SEC_E_OK;
}

TlsFailure FailureOfPolicyError(DWORD error) {
    switch (error) {
        case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
            return TlsFailure::WrongName;
        case static_cast<DWORD>(CERT_E_EXPIRED):
            return TlsFailure::Expired;
        case static_cast<DWORD>(CRYPT_E_REVOKED):
            return TlsFailure::Revoked;
        case static_cast<DWORD>(CERT_E_WRONG_USAGE):
            return TlsFailure::WrongUsage;
        default:  // CERT_E_UNTRUSTEDROOT, CERT_E_CHAINING and anything else the policy refuses
            return TlsFailure::UntrustedIssuer;
    }
}

// An unknown or unreachable revocation status is not a refusal: test and
// private authorities often publish none.
constexpr DWORD kRevocationUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

// SECURITY_FLAG_IGNORE_REVOCATION, from a header that cannot come with these.
constexpr DWORD kIgnoreRevocation = 0x00000080;

TlsFailure FailureOfChainStatus(DWORD status) {
    if (status & CERT_TRUST_IS_REVOKED) return TlsFailure::Revoked;
    if (status & CERT_TRUST_IS_NOT_TIME_VALID) return TlsFailure::Expired;
    // Not marked for server authentication (RequestedUsage below).
    if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return TlsFailure::WrongUsage;
    return TlsFailure::UntrustedIssuer;
}

TlsFailure CheckCertificate(PCCERT_CONTEXT certificate, const std::wstring& host, int timeoutMs) {
    LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH), const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO),
                      const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = ARRAYSIZE(usages);
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    // Fetching revocation lists must not outlast the connection's time.
    chainPara.dwUrlRetrievalTimeout = static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 1);
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The server's store holds the intermediates it sent.
    if (!CertGetCertificateChain(
            nullptr, certificate, nullptr, certificate->hCertStore, &chainPara,
            CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT, nullptr,
            &chain) ||
        !chain)
        return TlsFailure::UntrustedIssuer;
    const UniqueChain ownedChain(chain);

    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    // Revocation is judged from the chain below: a revoked certificate is
    // refused there, an unknown status is not (Wine's policy refuses it
    // whatever the policy flags say).
    ssl.fdwChecks = kIgnoreRevocation;
    CERT_CHAIN_POLICY_PARA policyPara{};
    policyPara.cbSize = sizeof policyPara;
    policyPara.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
    policyPara.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS policyStatus{};
    policyStatus.cbSize = sizeof policyStatus;
    TlsFailure failure = TlsFailure::None;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyPara, &policyStatus))
        failure = TlsFailure::UntrustedIssuer;
    else if (policyStatus.dwError != 0)
        failure = FailureOfPolicyError(policyStatus.dwError);
    else if (const DWORD status = chain->TrustStatus.dwErrorStatus & ~kRevocationUnknown; status != 0)
        failure = FailureOfChainStatus(status);
    return failure;
}

class SchannelStream final : public ByteStream {
public:
    SchannelStream(Socket& socket, int timeoutMs, const std::atomic<bool>* stop)
        : socket_(socket), timeoutMs_(timeoutMs), stop_(stop), in_(kReceiveRoom) {}

    ~SchannelStream() override {
        if (haveContext_) DeleteSecurityContext(&context_);
        if (haveCredentials_) FreeCredentialsHandle(&credentials_);
    }

    TlsFailure Start(const Text& host) {
        if (!AcquireCredentials(credentials_)) return TlsFailure::Handshake;
        haveCredentials_ = true;
        const std::wstring name(host.begin(), host.end());
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
        if (!Handshake(name, deadline)) return TlsFailure::Handshake;

        PCCERT_CONTEXT certificate = nullptr;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
            !certificate)
            return TlsFailure::UntrustedIssuer;
        const UniqueCertificate ownedCertificate(certificate);
        const TlsFailure failure = CheckCertificate(certificate, name, RemainingMs(deadline));
        if (failure != TlsFailure::None) return failure;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK)
            return TlsFailure::Handshake;
        out_.resize(sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer);
        return TlsFailure::None;
    }

    SocketWait WaitReadable(int timeoutMs) override {
        if (plainSize_ > 0 || closed_ || WholeRecordWaiting()) return SocketWait::Ready;
        return socket_.WaitReadable(timeoutMs);
    }

    SocketWait WaitWritable(int timeoutMs) override { return socket_.WaitWritable(timeoutMs); }

    long Send(const void* data, std::size_t size) override {
        const char* p = static_cast<const char*>(data);
        std::size_t left = size;
        while (left > 0) {
            const std::size_t chunk = left < sizes_.cbMaximumMessage ? left : sizes_.cbMaximumMessage;
            char* record = out_.data();
            std::memcpy(record + sizes_.cbHeader, p, chunk);
            SecBuffer buffers[4] = {
                {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record},
                {static_cast<unsigned long>(chunk), SECBUFFER_DATA, record + sizes_.cbHeader},
                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes_.cbHeader + chunk},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
            if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return kSocketFailed;
            // The trailer may come out shorter than its room: send what was made.
            const std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
            if (!socket_.SendAll(record, total, timeoutMs_)) return kSocketFailed;
            p += chunk;
            left -= chunk;
        }
        return static_cast<long>(size);
    }

    long Receive(void* data, std::size_t size) override {
        for (;;) {
            if (plainSize_ > 0) {
                const std::size_t n = size < plainSize_ ? size : plainSize_;
                std::memcpy(data, in_.data() + plainStart_, n);
                plainStart_ += n;
                plainSize_ -= n;
                return static_cast<long>(n);
            }
            if (closed_) return kSocketClosed;
            if (inStart_ < inEnd_) {
                const long decrypted = DecryptRecord();
                if (decrypted == kSocketFailed) return kSocketFailed;
                if (decrypted > 0) continue;  // a record, an empty one or the close
            }
            const long received = ReceiveMore();
            if (received <= 0) return received;
        }
    }

private:
    // Runs the handshake to its end; application data that came with the
    // last flight stays in in_.
    bool Handshake(const std::wstring& name, Clock::time_point deadline) {
        {
            OutputToken token;
            unsigned long attributes = 0;
            const SECURITY_STATUS status =
                InitializeSecurityContextW(&credentials_, nullptr, const_cast<wchar_t*>(name.c_str()), kContextFlags, 0,
                                           0, nullptr, 0, &context_, &token.desc, &attributes, nullptr);
            if (status != SEC_I_CONTINUE_NEEDED) return false;
            haveContext_ = true;
            if (!SendToken(token, deadline)) return false;
        }
        bool needMore = true;
        for (;;) {
            if (needMore) {
                if (WaitBefore(socket_, true, deadline, stop_) != SocketWait::Ready) return false;
                const long received = ReceiveMore();
                if (received == kSocketWouldBlock) continue;
                if (received <= 0) return false;
            }
            SecBuffer input[2] = {
                {static_cast<unsigned long>(inEnd_ - inStart_), SECBUFFER_TOKEN, in_.data() + inStart_},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
            OutputToken token;
            unsigned long attributes = 0;
            const SECURITY_STATUS status =
                InitializeSecurityContextW(&credentials_, &context_, const_cast<wchar_t*>(name.c_str()), kContextFlags,
                                           0, 0, &inputDesc, 0, nullptr, &token.desc, &attributes, nullptr);
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                needMore = true;
                continue;
            }
            // A failure may come with an alert for the server; a partial flight with no token at all.
            if (token.buffer.cbBuffer > 0 && token.buffer.pvBuffer && !SendToken(token, deadline)) return false;
            inStart_ = input[1].BufferType == SECBUFFER_EXTRA ? inEnd_ - input[1].cbBuffer : inEnd_;
            needMore = inStart_ == inEnd_;
            if (status == SEC_E_OK) return true;
            // SEC_I_INCOMPLETE_CREDENTIALS: the server asked for a client certificate; go on without one.
            if (status != SEC_I_CONTINUE_NEEDED && status != SEC_I_INCOMPLETE_CREDENTIALS) return false;
        }
    }

    bool SendToken(const OutputToken& token, Clock::time_point deadline) {
        if (token.buffer.cbBuffer == 0 || !token.buffer.pvBuffer) return true;
        const int left = RemainingMs(deadline);
        return left > 0 && socket_.SendAll(token.buffer.pvBuffer, token.buffer.cbBuffer, left);
    }

    // Received bytes appended to in_: a count, kSocketWouldBlock, kSocketFailed,
    // or kSocketClosed when the peer closed between records. Moves the
    // unread rest to the front first, never per record.
    long ReceiveMore() {
        if (inStart_ > 0) {
            std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
            inEnd_ -= inStart_;
            inStart_ = 0;
        }
        if (inEnd_ == in_.size()) return kSocketFailed;  // no record is this long
        const long n = socket_.Receive(in_.data() + inEnd_, in_.size() - inEnd_);
        if (n > 0) inEnd_ += static_cast<std::size_t>(n);
        // A close in the middle of a record is a cut connection.
        if (n == kSocketClosed && inEnd_ > 0) return kSocketFailed;
        return n;
    }

    bool WholeRecordWaiting() const {
        const std::size_t waiting = inEnd_ - inStart_;
        if (waiting < kRecordHeader) return false;
        const auto* header = reinterpret_cast<const unsigned char*>(in_.data() + inStart_);
        return waiting >= kRecordHeader + (static_cast<std::size_t>(header[3]) << 8 | header[4]);
    }

    // Decrypts the next record in place: 1 when one was used (its data, if
    // any, is now plain), kSocketWouldBlock when it is not whole yet,
    // kSocketFailed on a broken one.
    long DecryptRecord() {
        // Schannel retypes the buffers on an incomplete record: build them afresh each time.
        SecBuffer buffers[4] = {
            {static_cast<unsigned long>(inEnd_ - inStart_), SECBUFFER_DATA, in_.data() + inStart_},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) return kSocketWouldBlock;
        if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) return kSocketFailed;
        const SecBuffer* plain = nullptr;
        const SecBuffer* extra = nullptr;
        for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA) plain = &buffer;
            if (buffer.BufferType == SECBUFFER_EXTRA) extra = &buffer;
        }
        const std::size_t rest = extra ? extra->cbBuffer : 0;
        if (status == SEC_I_RENEGOTIATE) return Renegotiate(rest);
        if (plain && plain->cbBuffer > 0) {
            plainStart_ = static_cast<std::size_t>(static_cast<char*>(plain->pvBuffer) - in_.data());
            plainSize_ = plain->cbBuffer;
        }
        inStart_ = inEnd_ - rest;
        // The close alert: Windows says the context expired, Wine gives an
        // empty record with nothing after it.
        if (status == SEC_I_CONTEXT_EXPIRED || (plainSize_ == 0 && rest == 0)) closed_ = true;
        return 1;
    }

    // TLS 1.3 messages after the handshake (new session tickets, key
    // updates) go back through InitializeSecurityContext.
    long Renegotiate(std::size_t rest) {
        inStart_ = inEnd_ - rest;
        SecBuffer input[2] = {
            {static_cast<unsigned long>(rest), SECBUFFER_TOKEN, rest ? in_.data() + inStart_ : nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
        OutputToken token;
        unsigned long attributes = 0;
        const SECURITY_STATUS status =
            InitializeSecurityContextW(&credentials_, &context_, nullptr, kContextFlags, 0, 0, &inputDesc, 0, nullptr,
                                       &token.desc, &attributes, nullptr);
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) return kSocketFailed;
        if (token.buffer.cbBuffer > 0 && !socket_.SendAll(token.buffer.pvBuffer, token.buffer.cbBuffer, timeoutMs_))
            return kSocketFailed;
        inStart_ = input[1].BufferType == SECBUFFER_EXTRA ? inEnd_ - input[1].cbBuffer : inEnd_;
        return 1;
    }

    Socket& socket_;
    const int timeoutMs_;
    const std::atomic<bool>* const stop_;  // ends a waiting handshake
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool haveCredentials_ = false;
    bool haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    // Received bytes not yet decrypted are in_[inStart_, inEnd_); decrypted
    // ones not yet read are in_[plainStart_, plainStart_ + plainSize_), in
    // place where their record was. Nothing is received while plain bytes wait.
    std::vector<char> in_;
    std::size_t inStart_ = 0;
    std::size_t inEnd_ = 0;
    std::size_t plainStart_ = 0;
    std::size_t plainSize_ = 0;
    bool closed_ = false;
    std::vector<char> out_;
};

}  // namespace

std::unique_ptr<ByteStream> StartTls(Socket& socket, const Text& host, int timeoutMs, TlsFailure& failure,
                                     const std::atomic<bool>* stop) {
    auto stream = std::make_unique<SchannelStream>(socket, timeoutMs, stop);
    failure = stream->Start(host);
    if (failure != TlsFailure::None) return nullptr;
    return stream;
}

}  // namespace platform
