// One connection of a download: it asks for the part of the file the plan
// gives it, checks what the server answers, and moves bytes into the file.
// Every wait is cut into short slices so that a stop is seen within ~50 ms.
#include <algorithm>
#include <array>
#include <string>

#include "base/Log.h"
#include "base/Url.h"
#include "net/DownloadJob.h"
#include "platform/ByteStream.h"
#include "platform/Paths.h"
#include "platform/Socket.h"

namespace {

constexpr int kSliceMs = 50;
constexpr int kMaxRedirects = 5;
constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// A split leaves at least this much to the new connection.
constexpr std::int64_t kMinSplit = 256 * 1024;

// NeedMore: the connection's part is not finished and it wants more bytes.
enum class Outcome { Done, NeedMore, NetworkFailure, Refused, RangeRefused, Stopped, Failed };

class Connection {
public:
    Connection(DownloadJob& job, int id) : job_(job), id_(id) {}
    ConnectionEnd Run();

private:
    Outcome Fetch(std::int64_t start);
    Outcome Request(const Text& url, std::int64_t start, ResponseHead& head);
    Outcome Open(const DownloadAddress& target, const DownloadAddress& proxy);
    Outcome SendAll(const Text& bytes);
    void Close();
    Outcome Wait(bool forWrite, int timeoutMs, bool connecting);
    Outcome ReadHead(ResponseHead& head);
    Outcome Stream(DownloadPlan& plan, std::int64_t streamPos);
    Outcome Consume(DownloadPlan& plan, const char* data, std::size_t size, std::int64_t& streamPos);
    int FindWork(DownloadPlan& plan);
    std::size_t NextChunk();
    // The bandwidth limit's clock and sleep (DownloaderSettings::paceClock).
    std::uint64_t PaceNowMs() const;
    void PaceSleep(int ms);

    DownloadJob& job_;
    const int id_;
    platform::Socket socket_;
    std::unique_ptr<platform::ByteStream> stream_;  // over socket_: plain or TLS
    std::array<char, kConnectionBufferSize> buffer_{};
    std::string pending_;  // body bytes that came with the head
    int segment_ = DownloadPlan::kNoSegment;
    std::uint64_t windowStartMs_ = 0;
    std::int64_t windowBytes_ = 0;
    // How the network failed this try (timed out, cut, no connection):
    // told before the retry, for the log and the reason.
    DownloadFailureKind lost_ = DownloadFailureKind::None;
};

ConnectionEnd Connection::Run() {
    int retries = 0;
    for (;;) {
        if (job_.stop) return ConnectionEnd::Stopped;
        std::int64_t start = 0;
        if (DownloadPlan* plan = job_.Plan()) {
            if (segment_ == DownloadPlan::kNoSegment) segment_ = FindWork(*plan);
            if (segment_ == DownloadPlan::kNoSegment) return ConnectionEnd::NoWork;
            // A server that ignores ranges is asked for the whole file; the
            // stream skips what is already written.
            start = plan->RangesRefused() ? 0 : plan->Position(segment_);
        }
        const Outcome outcome = Fetch(start);
        Close();
        if (DownloadPlan* plan = job_.Plan()) plan->GiveBackAll(id_);
        segment_ = DownloadPlan::kNoSegment;
        switch (outcome) {
            case Outcome::Done:
            case Outcome::NeedMore:
                break;
            case Outcome::Refused:
                return ConnectionEnd::Refused;
            case Outcome::RangeRefused:
                return ConnectionEnd::RangeRefused;
            case Outcome::Stopped:
                return ConnectionEnd::Stopped;
            case Outcome::Failed:
                return ConnectionEnd::Failed;
            case Outcome::NetworkFailure:
                if (lost_ != DownloadFailureKind::None) job_.Fail({lost_});
                lost_ = DownloadFailureKind::None;
                if (++retries > job_.settings.retryCount) return ConnectionEnd::RetriesExhausted;
                job_.Status("retry " + std::to_string(retries));
                if (!job_.PauseUnlessStopped(job_.settings.retryPauseMs)) return ConnectionEnd::Stopped;
                break;
        }
    }
}

int Connection::FindWork(DownloadPlan& plan) {
    const std::uint64_t now = platform::TickCountMs();
    int index = plan.CheckOut(id_, now);
    if (index == DownloadPlan::kNoSegment) index = plan.SplitLargest(id_, kMinSplit, now);
    // A connection that trickles without timing out holds the end of the
    // download back: after a receive timeout without progress, take over.
    if (index == DownloadPlan::kNoSegment)
        index = plan.TakeOver(id_, now, static_cast<std::uint64_t>(std::max(job_.task.receiveTimeout, 1000)));
    return index;
}

Outcome Connection::Wait(bool forWrite, int timeoutMs, bool connecting) {
    const std::uint64_t deadline = platform::TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 1));
    for (;;) {
        if (job_.stop) return Outcome::Stopped;
        const std::uint64_t now = platform::TickCountMs();
        if (now >= deadline) {
            lost_ = DownloadFailureKind::TimedOut;
            return Outcome::NetworkFailure;
        }
        const int slice = static_cast<int>(std::min<std::uint64_t>(kSliceMs, deadline - now));
        const platform::SocketWait wait = connecting ? socket_.WaitConnected(slice)
                                          : forWrite ? stream_->WaitWritable(slice)
                                                     : stream_->WaitReadable(slice);
        if (wait == platform::SocketWait::Ready) return Outcome::Done;
        if (wait == platform::SocketWait::Failed) {
            lost_ = connecting ? DownloadFailureKind::CannotConnect : DownloadFailureKind::ConnectionCut;
            return Outcome::NetworkFailure;
        }
    }
}

// Connects, sends the request and reads the head, following redirects.
Outcome Connection::Request(const Text& firstUrl, std::int64_t start, ResponseHead& head) {
    Text url = firstUrl;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const DownloadAddress target = ParseDownloadAddress(url);
        if (!target.valid || target.ftp) return Outcome::Refused;
        const DownloadAddress proxy =
            job_.task.proxy.empty() ? DownloadAddress() : ParseDownloadAddress("http://" + job_.task.proxy + "/");
        if (!job_.task.proxy.empty() && !proxy.valid) return Outcome::Refused;
        Outcome step = Open(target, proxy);
        if (step != Outcome::Done) return step;

        // A proxy needs the whole address in the request line, unless it
        // only carries the TLS stream.
        const bool wholeAddress = proxy.valid && !target.tls;
        step = SendAll(BuildDownloadRequest(wholeAddress ? url : target.path, target.hostPort, job_.referer, start));
        if (step != Outcome::Done) return step;

        step = ReadHead(head);
        if (step != Outcome::Done) return step;
        if (head.status == 301 || head.status == 302) {
            if (head.location.empty()) return Outcome::Refused;
            // A path-only Location stays on the same server, in the same scheme.
            const Text scheme = target.tls ? "https://" : "http://";
            const Text next = head.location[0] == '/' ? scheme + target.hostPort + head.location : head.location;
            // Bytes asked for over https must not come over plain http,
            // where anyone on the way could change them: the task ends.
            if (target.tls && !ParseDownloadAddress(next).tls) {
                job_.Fail({DownloadFailureKind::InsecureRedirect}, "insecure redirect to " + RedactedAddress(next));
                return Outcome::Failed;
            }
            url = next;
            job_.Status("redirect " + RedactedAddress(url));
            continue;
        }
        if (head.status != 200 && head.status != 206) {
            job_.Fail({DownloadFailureKind::HttpStatus, head.status});
            return Outcome::Refused;
        }
        if (url != firstUrl) job_.SetEffectiveUrl(url);
        return Outcome::Done;
    }
    return Outcome::Refused;
}

void Connection::Close() {
    stream_.reset();
    socket_.Close();
    pending_.clear();
}

// Connects to the server, or to the proxy and through it (CONNECT) for TLS,
// and starts the stream. A refused certificate ends the task: it is the
// same on every try, and nothing may be taken from that server.
Outcome Connection::Open(const DownloadAddress& target, const DownloadAddress& proxy) {
    const Text& host = proxy.valid ? proxy.host : target.host;
    const int port = proxy.valid ? proxy.port : target.port;
    job_.Status("connecting " + host + ":" + std::to_string(port));
    Close();
    if (!socket_.StartConnect(host, port)) {
        lost_ = DownloadFailureKind::CannotConnect;
        return Outcome::NetworkFailure;
    }
    Outcome step = Wait(true, job_.task.connectTimeout, true);
    if (step != Outcome::Done) return step;
    stream_ = platform::PlainStream(socket_);
    if (!target.tls) return Outcome::Done;

    if (proxy.valid) {
        const Text authority = target.host + ":" + std::to_string(target.port);
        step = SendAll("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n");
        if (step != Outcome::Done) return step;
        ResponseHead answer;
        step = ReadHead(answer);
        if (step != Outcome::Done) return step;
        if (answer.status != 200 || !pending_.empty()) {
            job_.Fail({DownloadFailureKind::ProxyStatus, answer.status});
            return Outcome::Refused;
        }
    }
    platform::TlsFailure failure = platform::TlsFailure::None;
    stream_ = platform::StartTls(socket_, target.host, job_.task.connectTimeout, failure, &job_.stop);
    if (stream_) return Outcome::Done;
    job_.Fail({DownloadFailureKind::Certificate, 0, failure});
    if (job_.stop) return Outcome::Stopped;
    return failure == platform::TlsFailure::Handshake ? Outcome::NetworkFailure : Outcome::Failed;
}

Outcome Connection::SendAll(const Text& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = stream_->Send(bytes.data() + sent, bytes.size() - sent);
        if (n == platform::kSocketWouldBlock) {
            const Outcome step = Wait(true, job_.task.sendTimeout, false);
            if (step != Outcome::Done) return step;
            continue;
        }
        if (n <= 0) {
            lost_ = DownloadFailureKind::ConnectionCut;
            return Outcome::NetworkFailure;
        }
        sent += static_cast<std::size_t>(n);
    }
    return Outcome::Done;
}

Outcome Connection::ReadHead(ResponseHead& head) {
    std::string received;
    for (;;) {
        const Outcome step = Wait(false, job_.task.receiveTimeout, false);
        if (step != Outcome::Done) return step;
        const long n = stream_->Receive(buffer_.data(), buffer_.size());
        if (n == platform::kSocketWouldBlock) continue;
        if (n <= 0) {
            lost_ = DownloadFailureKind::ConnectionCut;
            return Outcome::NetworkFailure;
        }
        received.append(buffer_.data(), static_cast<std::size_t>(n));
        const std::size_t end = received.find("\r\n\r\n");
        if (end != std::string::npos) {
            head = ParseResponseHead(received.substr(0, end));
            pending_ = received.substr(end + 4);
            return head.valid ? Outcome::Done : Outcome::Refused;
        }
        if (received.size() > kMaxHeadBytes) return Outcome::Refused;
    }
}

Outcome Connection::Fetch(std::int64_t start) {
    ResponseHead head;
    Outcome step = Request(job_.EffectiveUrl(), start, head);
    if (step != Outcome::Done) return step;

    DownloadPlan* plan = job_.Plan();
    if (!plan) {
        // The first response: it must tell the length of the file.
        std::int64_t total = head.contentLength;
        if (head.status == 206) total = head.hasRange && head.rangeStart == 0 ? head.rangeTotal : -1;
        if (total < 0) {
            job_.Fail({DownloadFailureKind::NoLength});
            return Outcome::Refused;
        }
        if (job_.RefuseLength(total)) return Outcome::Refused;
        if (!job_.StartFile(total, id_)) return Outcome::Failed;
        plan = job_.Plan();
        segment_ = plan->SegmentCount() > 0 ? 0 : DownloadPlan::kNoSegment;
        if (segment_ == DownloadPlan::kNoSegment) return Outcome::Done;  // an empty file
        return Stream(*plan, 0);
    }

    const std::int64_t total = plan->Total();
    if (head.status == 206) {
        // Written only when it is exactly the part asked for.
        if (!head.hasRange || head.rangeStart != start || head.rangeEnd != total - 1 || head.rangeTotal != total) {
            plan->RefuseRanges();
            return Outcome::RangeRefused;
        }
        return Stream(*plan, start);
    }
    if (head.contentLength >= 0 && head.contentLength != total) return Outcome::Refused;  // another file now
    if (start > 0) {
        // The whole file for a ranged request: fall back to one stream.
        plan->RefuseRanges();
        return Outcome::RangeRefused;
    }
    return Stream(*plan, 0);
}

std::uint64_t Connection::PaceNowMs() const {
    return job_.settings.paceClock ? job_.settings.paceClock->NowMs() : platform::TickCountMs();
}

void Connection::PaceSleep(int ms) {
    if (job_.settings.paceClock)
        job_.settings.paceClock->Sleep(ms);
    else
        job_.PauseUnlessStopped(ms);
}

std::size_t Connection::NextChunk() {
    std::size_t chunk = static_cast<std::size_t>(std::clamp(job_.task.receiveChunk, 1, kConnectionBufferSize));
    if (job_.task.bandwidthLimit <= 0) return chunk;
    // The task's limit is shared evenly; each connection sleeps out the rest of its second.
    const std::int64_t share =
        std::max<std::int64_t>(1, job_.task.bandwidthLimit / std::clamp(job_.task.connections, 1, 16));
    std::uint64_t now = PaceNowMs();
    if (now - windowStartMs_ >= 1000) {
        windowStartMs_ = now;
        windowBytes_ = 0;
    }
    if (windowBytes_ >= share) {
        while (!job_.stop && (now = PaceNowMs()) - windowStartMs_ < 1000)
            PaceSleep(static_cast<int>(std::min<std::uint64_t>(kSliceMs, 1000 - (now - windowStartMs_))));
        windowStartMs_ = PaceNowMs();
        windowBytes_ = 0;
    }
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kConnectionBufferSize), share - windowBytes_));
}

Outcome Connection::Stream(DownloadPlan& plan, std::int64_t streamPos) {
    job_.Received(static_cast<std::int64_t>(pending_.size()));
    Outcome step = Consume(plan, pending_.data(), pending_.size(), streamPos);
    pending_.clear();
    windowStartMs_ = PaceNowMs();
    windowBytes_ = 0;
    while (step == Outcome::NeedMore) {
        const std::size_t chunk = NextChunk();
        if (job_.stop) return Outcome::Stopped;
        // Receive first and wait only when nothing is there: a wait costs a
        // system call per chunk (under Wine a server round trip).
        const long n = stream_->Receive(buffer_.data(), chunk);
        if (n == platform::kSocketWouldBlock) {
            const Outcome wait = Wait(false, job_.task.receiveTimeout, false);
            if (wait != Outcome::Done) return wait;
            continue;
        }
        if (n <= 0) {  // dropped before our part was complete
            lost_ = DownloadFailureKind::ConnectionCut;
            return Outcome::NetworkFailure;
        }
        job_.Received(n);
        windowBytes_ += n;
        step = Consume(plan, buffer_.data(), static_cast<std::size_t>(n), streamPos);
    }
    return step;
}

// Writes what belongs to our segment. Done means our part is finished and nothing continues at the stream's place.
Outcome Connection::Consume(DownloadPlan& plan, const char* data, std::size_t size, std::int64_t& streamPos) {
    for (;;) {
        if (segment_ == DownloadPlan::kNoSegment) return Outcome::Done;
        const std::int64_t position = plan.Position(segment_);
        if (streamPos > position) return Outcome::Done;  // someone else wrote past us
        if (size == 0) {
            if (plan.Claim(segment_, id_, 1) > 0) return Outcome::NeedMore;
        } else if (streamPos < position) {
            const std::size_t skip =
                static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), position - streamPos));
            data += skip;
            size -= skip;
            streamPos += static_cast<std::int64_t>(skip);
            continue;
        }
        const std::int64_t allowed = plan.Claim(segment_, id_, static_cast<std::int64_t>(size));
        if (allowed > 0) {
            if (!job_.file.WriteAt(streamPos, data, static_cast<std::size_t>(allowed))) {
                job_.FailToWrite(platform::LastSystemError());
                return Outcome::Failed;
            }
            if (!plan.Advance(segment_, id_, allowed, platform::TickCountMs())) return Outcome::Done;
            data += allowed;
            size -= static_cast<std::size_t>(allowed);
            streamPos += allowed;
            continue;
        }
        if (plan.Owner(segment_) != id_) return Outcome::Done;  // taken over
        // Our segment is finished: flow on into the idle one that starts here.
        plan.GiveBack(segment_, id_);
        segment_ = plan.Continue(id_, streamPos, platform::TickCountMs());
        if (segment_ == DownloadPlan::kNoSegment) return Outcome::Done;
    }
}

}  // namespace

void RunDownloadConnection(const std::shared_ptr<DownloadJob>& job, int id) {
    SetLogThreadName(("connection " + std::to_string(id)).c_str());
    Connection connection(*job, id);
    job->ConnectionEnded(connection.Run());
}
