// A download server's response head is outside input: the status, the
// lengths and the redirect target it gives must come out sane, and a
// Location must never turn into a request that says more than one GET.
#include <cstdint>
#include <cstdlib>

#include "net/DownloadProtocol.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text received(reinterpret_cast<const char*>(data), size);
    // Cut where a connection cuts: at the first empty line.
    const std::size_t end = received.find("\r\n\r\n");
    const ResponseHead head = ParseResponseHead(end == Text::npos ? received : received.substr(0, end));
    if (!head.valid) {
        Check(head.status == 0 && head.contentLength == -1 && !head.hasRange);
        return 0;
    }
    Check(head.status >= 100 && head.status <= 999);
    Check(head.contentLength >= -1);
    if (head.hasRange) Check(head.rangeStart >= 0 && head.rangeStart <= head.rangeEnd && head.rangeEnd < head.rangeTotal);
    Check(head.location.find('\n') == Text::npos);

    // A redirect target becomes the next request, and its name may become a file's.
    const DownloadAddress next = ParseDownloadAddress(head.location);
    if (next.valid) {
        Check(!next.host.empty() && next.port >= 1 && next.port <= 65535 && next.path[0] == '/');
        const Text request = BuildDownloadRequest(next.path, next.hostPort, "http://h", 1);
        Check(request.find("\r\n\r\n") == request.size() - 4);
        Check(request.find('\0') == Text::npos);
        const Text name = FileNameFromPath(next.path);
        Check(!name.empty() && name != "." && name != "..");
        Check(name.find_first_of("/\\:*\"<>|") == Text::npos);
        const Text counted = CounterName("d\\" + name, 1);
        Check(counted.size() == name.size() + 5 && counted.compare(0, 2, "d\\") == 0);
    }
    return 0;
}
