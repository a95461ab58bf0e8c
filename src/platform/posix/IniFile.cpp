// The private-profile semantics of Windows over a plain file.
#include "platform/IniFile.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/Paths.h"

namespace platform {
namespace {

Text TrimBlanks(const Text& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Names match without regard to blanks around them or to ASCII case, so " Key" finds "key".
bool SameName(const Text& a, const Text& b) {
    return ToLowerAscii(TrimBlanks(a)) == ToLowerAscii(TrimBlanks(b));
}

// Splits at '\n' and drops one '\r' before it, so both kinds of line ending read alike.
// "a\r\n\r\nb" gives "a", "" and "b": blank lines are kept because WriteIniText puts the lines
// back, and a newline at the end adds no empty last line. A file that cannot be opened gives no
// lines.
std::vector<Text> ReadLines(const Text& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Text> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        std::size_t end = content.find('\n', begin);
        if (end == std::string::npos) end = content.size();
        Text line = content.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    return lines;
}

// "[name]" gives true and the name.
bool SectionName(const Text& line, Text& name) {
    const Text t = TrimBlanks(line);
    if (t.size() < 2 || t[0] != '[') return false;
    // In "[ab]" the ']' is at 3, so close - 1 takes two characters from index 1. Without a ']' the
    // rest of the line is the name; text after a ']' is ignored.
    const auto close = t.find(']');
    name = t.substr(1, close == Text::npos ? Text::npos : close - 1);
    return true;
}

// "key=value" gives true, the key and the value.
bool KeyValue(const Text& line, Text& key, Text& value) {
    // Only the first '=' splits, so "a=b=c" gives "a" and "b=c". Blanks stay on both parts.
    const auto eq = line.find('=');
    if (eq == Text::npos) return false;
    key = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

}  // namespace

Text ReadIniText(const Text& path, const Text& section, const Text& key, const Text& fallback) {
    bool inSection = false;
    for (const Text& line : ReadLines(path)) {
        Text name, k, v;
        // The header test comes first, so a line that starts with '[' is never taken for a key,
        // even when it holds a '='.
        if (SectionName(line, name)) {
            inSection = SameName(name, section);
        } else if (inSection && KeyValue(line, k, v) && SameName(k, key)) {
            v = TrimBlanks(v);
            // Windows drops one pair of matching quotes around a value.
            if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return TrimBlanks(fallback);
}

// Replaces the key's line in the first section of that name, else adds the line to that section,
// else adds a new section at the end. All lines are written back and end in "\r\n", whatever they
// had before.
bool WriteIniText(const Text& path, const Text& section, const Text& key, const Text& value) {
    std::vector<Text> lines = ReadLines(path);
    const Text entry = key + "=" + value;
    bool inSection = false, done = false;
    std::size_t sectionEnd = lines.size();  // where a new key of the section goes
    bool sectionFound = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        Text name, k, v;
        if (SectionName(lines[i], name)) {
            if (inSection) break;
            inSection = SameName(name, section);
            if (inSection) sectionFound = true, sectionEnd = i + 1;
        } else if (inSection) {
            if (KeyValue(lines[i], k, v) && SameName(k, key)) {
                lines[i] = entry;
                done = true;
            } else if (!TrimBlanks(lines[i]).empty()) {
                // Blank lines do not move the insertion point. For "[a]", "x=1", "", "[b]" it is
                // 2, so a new key goes right after "x=1" and the blank line still parts the
                // sections.
                sectionEnd = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionFound) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }
    Text content;
    for (const Text& line : lines) content += line + "\r\n";
    // Written beside the file and renamed over it: a crash never leaves half a file.
    const std::filesystem::path target = NativePath(path);
    // In the same folder both names lie on one file system, without which rename could not replace
    // the target.
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        // The end of this block closes the stream, so its buffered bytes are handed over before
        // the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(content.data(), static_cast<std::streamsize>(content.size()))) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    return !error;
}

Text ProgramDirectory() {
    std::vector<char> buffer(4096);
    // readlink adds no terminating null, so n alone bounds the path. "/opt/app/run" ends up as
    // "\opt\app", without a backslash at the end.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return Text();
    const Text path = PathText(std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n))));
    return path.substr(0, path.find_last_of('\\'));
}

}  // namespace platform
