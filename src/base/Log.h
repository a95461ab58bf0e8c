// The program's log: one line per event, "local time with milliseconds,
// thread, subsystem, message". Any thread may log; a line is formatted at
// once and handed to the sink (the log file's writer thread, or standard
// error in the CLI with --verbose), and the last lines are kept in memory for
// the diagnostics. Never log a password or the catalogue's key, and log an
// address only as RedactedAddress (base/Url.h) shows it: queries carry signed
// tokens and share passwords. Lines are code-page-936 texts in which every
// control byte is escaped (EscapeControlBytes).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "base/Text.h"

// Logs `message` under `subsystem` ("start", "http", "download", "zip",
// "list", "apply", "catalogue", "config", "ui"...).
void Log(const char* subsystem, const Text& message);

// The last `count` lines (at most 200 are kept), oldest first, without their
// line ends.
std::vector<Text> RecentLogLines(std::size_t count);

// Where lines go besides memory; empty: nowhere. Set at start-up and cleared
// before the sink ends. A sink may be called from any thread, one call at a
// time, in the order the lines were made.
using LogSink = std::function<void(const Text& line)>;
void SetLogSink(LogSink sink);

// A short name for the calling thread in its lines ("main", "download"...);
// unnamed threads show a number.
void SetLogThreadName(const char* name);

// `text` with each control byte (0x00-0x1F, 0x7F) written as "\xHH", and so
// each byte that is no code-page-936 character (a lead byte without a valid
// second byte, 0xFF): names and addresses from servers and files may hold
// terminal escapes, and a lone lead byte would swallow the escape's
// backslash. The log's lines and the CLI's texts show them so.
Text EscapeControlBytes(const Text& text);
