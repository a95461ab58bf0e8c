// The parts of a fetch that work on texts only: completing the request
// headers, choosing the agent, fitting and scanning the response headers.
#include <gtest/gtest.h>

#include "net/Http.h"

namespace {

const Text kUrl = "http://h/x";
const Text kTail = "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

TEST(HttpHeaders, CompletesInOrderAndKeepsWhatIsThere) {
    EXPECT_EQ(CompleteRequestHeaders("", kUrl, ""), "Referer: " + kUrl + kTail);
    EXPECT_EQ(CompleteRequestHeaders("", kUrl, "a=1; b=2"), "Referer: " + kUrl + kTail + "\r\nCookie: a=1; b=2");
    EXPECT_EQ(CompleteRequestHeaders("Accept: text/html", kUrl, ""),
              "Accept: text/html\r\nReferer: " + kUrl +
                  "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");
    // The tests are exact: a lower-case "referer:" is not a Referer.
    EXPECT_EQ(CompleteRequestHeaders("referer: r", kUrl, ""), "referer: r\r\nReferer: " + kUrl + kTail);
}

TEST(HttpHeaders, AgentComesFromTheCallersLine) {
    EXPECT_EQ(RequestAgent(""), kDefaultAgent);
    EXPECT_EQ(RequestAgent("user-agent:  Mine/1 \r\nAccept: x"), "Mine/1");
    EXPECT_EQ(RequestAgent("User-Agent: Mine/2"), "Mine/2");
    // The last line: its own value, not the text after the first colon.
    EXPECT_EQ(RequestAgent("Accept: x\r\nUser-Agent: Mine/3"), "Mine/3");
}

TEST(HttpHeaders, ScanTakesLocationAndCookies) {
    HttpCall call;
    call.cookies = "a=0; c=3";
    ScanResponseHeaders("HTTP/1.1 302 Found\r\nLocation: http://n/a:b\r\nSet-Cookie: a=1; path=/\r\n"
                        "Set-Cookie: b=2; HttpOnly\r\n\r\n",
                        call);
    EXPECT_EQ(call.location, "http://n/a:b");
    EXPECT_EQ(call.responseCookies, "a=1;b=2");
    EXPECT_EQ(call.cookies, "a=1; b=2; c=3");
}

TEST(HttpHeaders, ScanWithoutLocationKeepsTheBlock) {
    HttpCall call;
    const Text block = "HTTP/1.1 200 OK\r\nSet-Cookie: x=1\r\n\r\n";
    ScanResponseHeaders(block, call);
    EXPECT_EQ(call.location, block);
    // No ";" after the value: nothing is captured, an empty item stays.
    EXPECT_EQ(call.responseCookies, "");
}

TEST(HttpHeaders, OversizedBlockBecomesSpaces) {
    EXPECT_EQ(FitResponseHeaders(Text(4999, 'h')), Text(4999, 'h'));
    EXPECT_EQ(FitResponseHeaders(Text(5000, 'h')), Text(5000, ' '));
    EXPECT_EQ(FitResponseHeaders(""), Text(5000, ' '));
}

TEST(HttpCookies, MergeReplacesRemovesAndKeepsOrder) {
    struct Case {
        const char* cookies;
        const char* fresh;
        const char* merged;
    } cases[] = {
        {"a=0; c=3", "a=1; b=2", "a=1; b=2; c=3"},
        {"a=1; c=3", "a=deleted", "c=3"},
        {"", "", ""},
        {"s = 1", "", "s=1"},
        {"", "n=v", "n=v"},
        {"A=1", "a=2", "a=2; A=1"},  // names are case-sensitive
    };
    for (const Case& c : cases) {
        Text cookies = c.cookies, fresh = c.fresh;
        MergeCookies(cookies, fresh);
        EXPECT_EQ(cookies, c.merged) << c.cookies << " + " << c.fresh;
        EXPECT_EQ(fresh.find(' '), Text::npos);
    }
}

}  // namespace
