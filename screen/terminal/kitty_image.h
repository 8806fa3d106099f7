#pragma once
// The picture for a terminal of the kitty graphics protocol (kitty, WezTerm,
// Ghostty, Konsole): one image of the picture enlarged by a whole factor,
// sent whole once and then updated in bands of rows, zlib-compressed RGB.
#include <string>

#include "screen/picture.h"
#include "screen/terminal/image_placement.h"

// Appends the cursor move and the whole picture as the program's one image,
// replacing the one sent before, placed where at puts it without moving the
// cursor.
void appendKittyPicture(std::string& out, const FrameBuffer& frame, const Palette& palette,
                        const ImagePlacement& at);
// Appends the update of picture rows first..last (inclusive) of that image.
// packedShare, compressed bytes per raw byte of the last update (0 before
// the first), sizes its bands; it becomes this update's.
void appendKittyRows(std::string& out, const FrameBuffer& frame, const Palette& palette, int first, int last,
                     const ImagePlacement& at, double& packedShare);
// Appends the deletion of every image the program placed.
void appendKittyDeletion(std::string& out);
