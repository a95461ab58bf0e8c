// Routes as JSON, and the control endpoints under /_control/ (never
// recorded) through which a test in another process sets routes and reads
// what the server received:
//   POST /_control/route   a route as JSON
//   POST /_control/rate    {"bytesPerSecond": N}, all connections together
//   POST /_control/reset   forget routes, records and limits
//   GET  /_control/requests  the recorded requests as JSON
// Bodies and heads travel as hex: they are bytes in any encoding.
#include <nlohmann/json.hpp>

#include "support/FaultServer.h"

namespace testsupport {

namespace {

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: a byte from 0x80 up would be negative as a signed char, and its
    // shift would index outside digits. 0xE5 becomes "e5".
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex) {
    // Setting bit 0x20 folds upper case to lower, so 'B' and 'b' both give 11. The input must hold
    // hex digits only, as other characters are not rejected.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    // Digits are taken in pairs and an odd last one is dropped: "4a4" gives the single byte 4 * 16
    // + 10 = 74.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
    return bytes;
}

// A missing name or a value that is not an array gives an empty list. Elements that are not
// integers are skipped, and the rest keep their order.
std::vector<std::int64_t> Offsets(const nlohmann::json& j, const char* name) {
    std::vector<std::int64_t> offsets;
    if (j.contains(name) && j[name].is_array())
        for (const auto& offset : j[name])
            if (offset.is_number_integer()) offsets.push_back(offset.get<std::int64_t>());
    return offsets;
}

std::string Reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad Request") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// Hex also keeps dump() from throwing, which it does on strings that are not valid UTF-8.
std::string RequestsToJson(const std::vector<RecordedRequest>& requests) {
    nlohmann::json list = nlohmann::json::array();
    for (const RecordedRequest& request : requests)
        list.push_back({{"headHex", ToHex(request.head)}, {"bodyHex", ToHex(request.body)}});
    return list.dump();
}

bool RouteFromJson(const std::string& json, Route& route) {
    // The false turns off exceptions: malformed text yields a discarded value, which is not an
    // object and so fails the next test. On that early return the caller's route is still
    // untouched.
    const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object() || !j.contains("path") || !j["path"].is_string()) return false;
    // Starting from a fresh Route keeps settings of an earlier one from leaking in. Only "path" is
    // required.
    route = Route();
    route.path = j["path"].get<std::string>();
    route.method = j.value("method", std::string());
    route.requestContains = j.value("requestContains", std::string());
    route.status = j.value("status", 200);
    if (j.contains("headers") && j["headers"].is_array())
        for (const auto& header : j["headers"])
            if (header.is_array() && header.size() == 2 && header[0].is_string() && header[1].is_string())
                route.headers.emplace_back(header[0].get<std::string>(), header[1].get<std::string>());
    route.location = j.value("location", std::string());
    // The presence of "bodyHex" decides, not its content: even an empty one overrides "body".
    route.body = j.contains("bodyHex") ? FromHex(j.value("bodyHex", std::string())) : j.value("body", std::string());
    route.file = j.value("file", std::string());
    route.generated = j.value("generated", std::int64_t{0});
    route.contentType = j.value("contentType", route.contentType);
    route.ranges = j.value("ranges", false);
    route.wrongRange = j.value("wrongRange", false);
    route.noLength = j.value("noLength", false);
    // The default is -1 so that an explicit 0 can be told from an absent key.
    route.announcedLength = j.value("announcedLength", std::int64_t{-1});
    route.dropAfter = j.value("dropAfter", std::int64_t{-1});
    route.dropAt = Offsets(j, "dropAt");
    route.stallAt = Offsets(j, "stallAt");
    route.bytesPerSecond = j.value("bytesPerSecond", std::int64_t{0});
    route.hang = j.value("hang", false);
    route.bodiesAfterRequests = j.value("bodiesAfterRequests", 0);
    return true;
}

// The whole target is compared, so a query string after a known name ends in the 400 reply. The
// request's method is not looked at. Each path sends one reply.
void FaultServer::Control(Connection& connection, const RecordedRequest& request) {
    const std::string& target = request.target;
    if (target == "/_control/requests") {
        SendAll(connection, Reply(200, RequestsToJson(Requests())));
    } else if (target == "/_control/reset") {
        // The change comes before the reply here and in the branches below, so a client that has
        // read the 200 can rely on it being in force.
        Reset();
        SendAll(connection, Reply(200, "{}"));
    } else if (target == "/_control/route") {
        Route route;
        if (!RouteFromJson(request.body, route)) {
            SendAll(connection, Reply(400, "{\"error\":\"bad route\"}"));
            return;
        }
        SetRoute(route);
        SendAll(connection, Reply(200, "{}"));
    } else if (target == "/_control/rate") {
        const nlohmann::json j = nlohmann::json::parse(request.body, nullptr, false);
        // Malformed JSON, a non-object and a missing key all set the rate to 0 and are still
        // answered with 200, unlike a bad route.
        SetTotalRate(j.is_object() ? j.value("bytesPerSecond", std::int64_t{0}) : 0);
        SendAll(connection, Reply(200, "{}"));
    } else {
        SendAll(connection, Reply(400, "{\"error\":\"unknown control\"}"));
    }
}

}  // namespace testsupport
