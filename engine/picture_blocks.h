#pragma once
// Memory blocks for pictures.
//
// AllocatePictureBlock. Input: a size in bytes. Output: a block of at least that many
// bytes, aligned to 64 bytes, or null when there is no memory (never throws). A block of
// 2 MiB or more is rounded up to whole 2 MiB and aligned to 2 MiB, and the system is
// asked to back it with huge pages where it can (Linux's transparent huge pages, when
// set to "madvise"): touching a fresh picture then costs one fault per 2 MiB instead of
// one per 4 KiB, which on this kind of machine is most of what a first pass over a new
// picture costs. Where the system cannot, the block is an ordinary one; nothing fails.
// FreePictureBlock gives a block back (null is allowed). Both are safe on any thread.
#include <cstddef>

namespace tess {

void* AllocatePictureBlock(std::size_t bytes);
void FreePictureBlock(void* block);

} // namespace tess
