// Fixture: a base test writing its texts with Gbk.
#include "base/Text.h"
#include "platform/CodePage.h"
