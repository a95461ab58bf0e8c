// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/Text.h"
#include "platform/Paths.h"

class TempFolder {
public:
    TempFolder() {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const std::string name = "skinhelper-test-" + std::to_string(random()) + "-" + std::to_string(counter++);
        native_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(native_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(native_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as a program path (code page 936, backslashes).
    Text Path() const { return platform::PathText(native_); }
    // A file name inside the folder as a program path.
    Text File(const Text& name) const { return Path() + "\\" + name; }

    void Write(const Text& name, const std::string& content) const {
        std::ofstream out(platform::NativePath(File(name)), std::ios::binary);
        out << content;
    }
    std::string Read(const Text& name) const {
        // One read of the whole file: a character at a time takes seconds for
        // the downloader's 64 MiB files in a debug build.
        std::ifstream in(platform::NativePath(File(name)), std::ios::binary | std::ios::ate);
        if (!in) return std::string();
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    }

private:
    std::filesystem::path native_;
};
