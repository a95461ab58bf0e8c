// skinhelper-testserver: the loopback server as a program, for tests in
// other processes (the Windows tests under Wine), benchmarks and the run
// command. It listens on 127.0.0.1 with ports chosen by the system, writes
// "PORT SILENTPORT" to --port-file, and serves until it receives SIGTERM or
// SIGINT. --routes FILE preloads a JSON array of routes; on SIGHUP the file is
// read again (its routes added, the later winning) and FILE.loaded written,
// so a run can start the server first and give it routes that name its port.
// --tls FOLDER (make-test-certs.sh's files) adds a TLS port per certificate,
// written after the two: "PORT SILENTPORT GOOD WRONGNAME EXPIRED SELFSIGNED
// UNKNOWNCA WRONGUSAGE".
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/FaultServer.h"

namespace {

bool LoadRoutes(testsupport::FaultServer& server, const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json routes = nlohmann::json::parse(text.str(), nullptr, false);
    if (!routes.is_array()) {
        std::cerr << "skinhelper-testserver: " << file << " is not a JSON array of routes\n";
        return false;
    }
    for (const auto& item : routes) {
        testsupport::Route route;
        if (testsupport::RouteFromJson(item.dump(), route)) server.SetRoute(route);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string portFile, routesFile, tlsFolder;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port-file")
            portFile = argv[i + 1];
        else if (option == "--routes")
            routesFile = argv[i + 1];
        else if (option == "--tls")
            tlsFolder = argv[i + 1];
        else {
            std::cerr << "usage: skinhelper-testserver [--port-file FILE] [--routes FILE] [--tls FOLDER]\n";
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread inherits this

    testsupport::FaultServer server;
    if (!server.Start()) {
        std::cerr << "skinhelper-testserver: cannot listen on 127.0.0.1\n";
        return 1;
    }
    if (!routesFile.empty() && std::ifstream(routesFile) && !LoadRoutes(server, routesFile)) return 1;
    if (!tlsFolder.empty() && !server.StartTls(tlsFolder)) {
        std::cerr << "skinhelper-testserver: no TLS with the certificates in " << tlsFolder << "\n";
        return 1;
    }
    std::string ports = std::to_string(server.Port()) + " " + std::to_string(server.SilentPort());
    if (!tlsFolder.empty())
        for (int i = 0; i < testsupport::kCertificateKinds; ++i)
            ports += " " + std::to_string(server.TlsPort(static_cast<testsupport::Certificate>(i)));
    ports += "\n";
    if (!portFile.empty()) {
        // Written whole under another name, then renamed: a reader never sees half.
        const std::string temporary = portFile + ".tmp";
        std::ofstream(temporary) << ports;
        std::rename(temporary.c_str(), portFile.c_str());
    }
    std::cout << ports << std::flush;
    int received = 0;
    while (sigwait(&signals, &received) == 0 && received == SIGHUP) {
        if (routesFile.empty() || !LoadRoutes(server, routesFile)) continue;
        const std::string loaded = routesFile + ".loaded";
        std::ofstream(loaded + ".tmp") << "loaded\n";
        std::rename((loaded + ".tmp").c_str(), loaded.c_str());
    }
    server.Stop();
    return 0;
}
