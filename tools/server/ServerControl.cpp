// The control endpoints under /_control/ (never recorded), through which a
// test in another process sets routes and reads what the server received:
//   POST /_control/route   a route as JSON
//   POST /_control/rate    {"bytesPerSecond": N}, all connections together
//   POST /_control/reset   forget routes, records and limits
//   GET  /_control/requests  the recorded requests as JSON
// Bodies and heads travel as hex: they are bytes in any encoding.
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"

namespace loopback {

namespace {

// The loop variable is unsigned char so that bytes from 0x80 up give a table index of 8 to 15
// after the shift, not a negative one. The byte 0xE9 becomes "e9", and each byte gives exactly two
// digits.
std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Takes digits in pairs, in either case: setting bit 0x20 turns 'A' into 'a', so "4A" gives 4 * 16
// + 10 = 74, the letter J. A last digit without a partner is dropped, and an empty string gives no
// bytes.
std::string FromHex(const std::string& hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
    return bytes;
}

void Reply(int socket, int status, const std::string& body) {
    const std::string text = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad Request") +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    // send may take only part of the text, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a client that has hung up into an error return; without it SIGPIPE would
    // by default end the whole process.
    while (sent < text.size()) {
        const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string RequestsToJson(const std::vector<RecordedRequest>& requests) {
    nlohmann::json list = nlohmann::json::array();
    for (const RecordedRequest& request : requests)
        list.push_back({{"headHex", ToHex(request.head)}, {"bodyHex", ToHex(request.body)}});
    return list.dump();
}

// Text that doesn't parse yields a discarded value instead of an exception, so it fails the
// is_object test like any other non-object. On false the caller's route is untouched; on true
// every field is replaced, absent keys taking their defaults.
bool RouteFromJson(const std::string& json, Route& route) {
    const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object() || !j.contains("path") || !j["path"].is_string()) return false;
    route = Route();
    route.path = j["path"].get<std::string>();
    route.method = j.value("method", std::string());
    route.requestContains = j.value("requestContains", std::string());
    route.status = j.value("status", 200);
    // Headers are an array of [name, value] pairs, not an object, which keeps their order and
    // repeated names. Entries of another shape are skipped.
    if (j.contains("headers") && j["headers"].is_array())
        for (const auto& header : j["headers"])
            if (header.is_array() && header.size() == 2 && header[0].is_string() && header[1].is_string())
                route.headers.emplace_back(header[0].get<std::string>(), header[1].get<std::string>());
    // bodyHex wins when both keys are present; plain body is for text that JSON can hold directly.
    route.body = j.contains("bodyHex") ? FromHex(j.value("bodyHex", std::string())) : j.value("body", std::string());
    route.file = j.value("file", std::string());
    route.contentType = j.value("contentType", route.contentType);
    route.ranges = j.value("ranges", false);
    route.noLength = j.value("noLength", false);
    // The LL suffix sets the type that is read: with a plain int default, a value such as
    // 3000000000 would not fit.
    route.dropAfter = j.value("dropAfter", -1LL);
    route.bytesPerSecond = j.value("bytesPerSecond", 0LL);
    route.hang = j.value("hang", false);
    return true;
}

// Writes the form RouteFromJson reads. The body goes out as hex because dump throws on strings
// that aren't valid UTF-8.
std::string RouteToJson(const Route& route) {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& header : route.headers) headers.push_back({header.first, header.second});
    return nlohmann::json{{"path", route.path},           {"method", route.method},
                          {"requestContains", route.requestContains},
                          {"status", route.status},       {"headers", headers},
                          {"bodyHex", ToHex(route.body)}, {"file", route.file},
                          {"contentType", route.contentType},
                          {"ranges", route.ranges},       {"noLength", route.noLength},
                          {"dropAfter", route.dropAfter}, {"bytesPerSecond", route.bytesPerSecond},
                          {"hang", route.hang}}
        .dump();
}

// Sends one reply on every path; the result tells whether the command was accepted (200) or
// refused (400). The target must match whole, so an added query string makes it unknown. Changes
// are made before the reply, so a client that has its answer can rely on them.
bool Server::Control(int socket, const RecordedRequest& request) {
    const std::string& target = request.target;
    if (target == "/_control/requests") {
        Reply(socket, 200, RequestsToJson(Requests()));
        return true;
    }
    if (target == "/_control/reset") {
        Reset();
        Reply(socket, 200, "{}");
        return true;
    }
    if (target == "/_control/route") {
        Route route;
        if (!RouteFromJson(request.body, route)) {
            Reply(socket, 400, "{\"error\":\"bad route\"}");
            return false;
        }
        SetRoute(route);
        Reply(socket, 200, "{}");
        return true;
    }
    if (target == "/_control/rate") {
        const nlohmann::json j = nlohmann::json::parse(request.body, nullptr, false);
        // A body that isn't an object, or lacks the key, sets 0, which means no limit.
        SetTotalRate(j.is_object() ? j.value("bytesPerSecond", 0LL) : 0);
        Reply(socket, 200, "{}");
        return true;
    }
    Reply(socket, 400, "{\"error\":\"unknown control\"}");
    return false;
}

}  // namespace loopback
