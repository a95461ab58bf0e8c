// Pack::Dump: the state a user would see, for tests that drive the real window.
#include <cstdio>

#include "platform/CodePage.h"
#include "ui/pack/Pack.h"

namespace pack {

namespace {

// Converts before escaping: in code page 936 the second byte of a character can equal the
// backslash, so escaping the raw bytes could split characters. Carriage returns are dropped and a
// line feed becomes a backslash and an n, so a text of two lines stays within its component's
// single line.
void Quote(std::string& out, const Text& text) {
    out += '"';
    for (char ch : platform::Cp936ToUtf8(text)) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n') out += "\\n";
        else if (ch != '\r') out += ch;
    }
    out += '"';
}

void DumpComponent(std::string& out, const Component& c) {
    char buffer[256];
    out += platform::Cp936ToUtf8(c.name.empty() ? Text("(window)") : c.name);
    std::snprintf(buffer, sizeof buffer, " kind=%s left=%d top=%d width=%d height=%d disabled=%d visible=%d",
                  KindName(c.kind), c.left, c.top, c.width, c.height, c.disabled ? 1 : 0, c.visible ? 1 : 0);
    out += buffer;
    // Page 0 is left out of the line.
    if (c.page) out += " page=" + std::to_string(c.page);
    out += " text=";
    Quote(out, c.text);
    std::snprintf(buffer, sizeof buffer, " colour=0x%06X", static_cast<unsigned>(c.textColour));
    out += buffer;
    // The size of the encoded picture in bytes; 0 also stands for no picture.
    out += " picture=" + std::to_string(c.picture ? c.picture->encoded.size() : 0);
    switch (c.kind) {
    case Kind::Tab: out += " current=" + std::to_string(c.currentPage); break;
    case Kind::ProgressBar: out += " position=" + std::to_string(c.position); break;
    case Kind::Timer: out += " period=" + std::to_string(c.period); break;
    case Kind::IconList:
        out += " elements=" + std::to_string(c.elements.size()) + " items=" + std::to_string(c.items.size()) +
               " selected=" + std::to_string(c.selectedItem);
        break;
    default: break;
    }
    out += '\n';
    // Depth first and without indentation: a component's whole subtree comes before its next
    // sibling.
    for (const Component* child : c.children) DumpComponent(out, *child);
}

}  // namespace

std::string Pack::Dump() const {
    std::string out;
    Read([&out](const Component& root) { DumpComponent(out, root); });
    return out;
}

}  // namespace pack
