// Fixture: a program test on the headless host, and a waived include.
#include "app/Globals.h"
#include "pack/HeadlessHost.h"
#include "pack/Pack.h"
