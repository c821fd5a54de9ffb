#pragma once
// <windows.h> without what clashes with this program's names: min and max,
// and ReplaceFile, which it defines as a macro for ReplaceFileA.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef ReplaceFile
