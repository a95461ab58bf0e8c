// Fixture: a file that keeps to its layer.
#pragma once
#include "base/Text.h"
