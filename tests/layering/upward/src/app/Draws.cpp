// Fixture: the program reaching past the window layer into the component pack.
#include "pack/win32/HostWindow.h"
#include "ui/MainWindowHost.h"
