// The front end's frame intake shared by its C functions, its Java methods
// and the make call: the table's state and the steps the add paths share.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "frontend/lupex.h"

// The record of the engine call's end, exported as "end" (result_output.cpp
// says why the library never refers to that name itself).
extern "C" struct timeval lupexEngineEnd;

namespace lupex::frontend {

// True when the table holds LUPEX_MAX_FRAMES frames.
bool TableFull();

// Makes ghOMCM when there is none: 0, or 12 when it cannot be made.
MStatus EnsureComponentManager();

// BuildOSVLOFFSCREENDirectly with the buffer's length when it is known
// (length < 0: the caller vouches for it): a buffer shorter than the frame's
// geometry needs is refused with 2 after the geometry has been logged.
MStatus DescribeRawFrame(uint8_t* buffer, int64_t length, int32_t width, int32_t height,
                         int32_t align, int32_t format, OSVLOFFSCREEN* out);

// addPicFromRawBuffer with the buffer's length (< 0: unknown).
MStatus AddRawFrame(uint8_t* buffer, int64_t length, int32_t width, int32_t height, int32_t align,
                    int32_t format);

// Adds every regular file of the folder (symbolic links to regular files
// included) in the directory's order through addPicFromFile; the first
// refusal ends the walk and is returned. 2 when the folder cannot be opened
// or an entry's path does not fit 256 bytes.
MStatus AddFolder(const char* folder, int32_t width, int32_t height);

// Frees plane 0 of every used slot (logging each) and empties the table.
void EmptyFrameTable();

}  // namespace lupex::frontend
