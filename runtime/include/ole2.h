// Stand-in for the platform header of the same name.
#pragma once
#include "windows.h"
