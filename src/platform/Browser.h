// Opening an address in the user's default browser.
#pragma once

#include "net/Text.h"

// Opens http:// and https:// addresses (an address without a scheme gets
// "http://"), percent-encoded so that the browser receives them as one
// address; anything else is refused silently (see BrowserAddress). Returns
// whether the address was handed on; the program itself never looks.
bool OpenInBrowser(const Text& address);
