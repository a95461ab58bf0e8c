// Handlers whose subsystems are not in the program yet: each does nothing
// until its subsystem replaces it here.
#include "app/Downloads.h"
#include "ui/Handlers.h"
