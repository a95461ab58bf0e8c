// The program's settings: section [settings] of x.ini in the program's own
// directory (never the current directory). A missing or empty host means that
// no request is ever made to it.
#pragma once

#include "net/Text.h"

struct Settings {
    Text makerHost;                  // host[:port] of the maker's web server
    Text apiHost;                    // host[:port] of the cloud service's API host
    Text cataloguePassword = "205179";
    int connectTimeoutMs = 10000;    // HTTP: connecting
    int requestTimeoutMs = 30000;    // HTTP: a whole request to a server that stops answering
    int retryPauseMs = 5000;         // downloader: pause before a retry
};

// "x.ini" in the program's directory.
Text SettingsFilePath();

// Reads `path` (default: SettingsFilePath()); missing keys keep their defaults.
Settings LoadSettings(const Text& path = Text());
