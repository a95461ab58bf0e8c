// Fixture: the component pack on the base and the platform.
#pragma once
#include "base/Text.h"
#include "pack/Geometry.h"
#include "platform/CodePage.h"
