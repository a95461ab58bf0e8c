// Opening an address in the user's default browser.
#pragma once

#include "base/Text.h"

// Opens http:// and https:// addresses (an address without a scheme gets
// "http://"), percent-encoded so that the browser receives them as one
// address; anything else is refused silently (see BrowserAddress). Returns
// whether the address was handed on; the program itself never looks.
bool OpenInBrowser(const Text& address);

// The address to hand to the browser, or the empty text when it must not be
// opened: addresses come from remote documents and the catalogue, and the
// shell would also run programs or open local files for them. http:// and
// https:// addresses pass; one without "://" gets "http://" in front; any
// other scheme or a local path is refused. What passes is plain ASCII: the
// text goes to UTF-8, and spaces, quotes, angle brackets, backquotes, control
// bytes, bytes from 0x80 and a "%" that starts no "%XX" are percent-encoded
// (a quote or a space would end the address on the browser's command line).
Text BrowserAddress(const Text& address);
