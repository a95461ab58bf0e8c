// Fixture: a catalogue file reaching up into the skins layer.
#include "base/Text.h"
#include "skins/ShareLink.h"
