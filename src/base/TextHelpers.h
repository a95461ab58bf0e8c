// Helpers built on the text primitives: cutting values out between literal
// markers, filling placeholders into literal templates, header and cookie
// pieces, and UTF-8 to code-page-936 conversion. All are pure functions.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "base/Text.h"

// The text between the first `startMarker` at or after `start` and the first
// `endMarker` after it; empty when either is missing. In both markers the token
// "#引号" stands for one double quote.
Text ExtractBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start = 1,
                    bool ignoreCase = false);

struct FillOptions {
    int count = -1;  // replacements per pair; negative: all
    int start = 0;   // 0: from position 1
    bool caseSensitive = false;
};

using Placeholder = std::pair<Text, Text>;  // search text, replacement

// Applies the pairs in order to the growing result, so a replacement holding a
// later pair's search text is filled again by that pair.
Text FillPlaceholders(const Text& tmpl, std::initializer_list<Placeholder> pairs);
Text FillPlaceholders(const Text& tmpl, const FillOptions& options, std::initializer_list<Placeholder> pairs);

Text ValueAfterColon(const Text& line);
Text CookieName(const Text& item);
bool HasCookie(const std::vector<Text>& items, const Text& name);
