#pragma once
// The window checks a run against the same measure of free memory the codec checks a
// decode against.
#include "imageio/available_memory.h"
