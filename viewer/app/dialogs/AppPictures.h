// The small pictures of the About box and the Tip of the Day, drawn by the program itself.
#pragma once

#include <QPixmap>

// The program's picture: a shaded cube seen from above a corner, 64 x 64.
QPixmap ProgramPicture();
// The picture beside the version lines: a triangle mesh of a curved patch, 96 x 48.
QPixmap MeshPicture();
// The Tip of the Day's light bulb, 32 x 48.
QPixmap TipPicture();
