// The small pictures of the Model Explorer, drawn here with QPainter: the six row images of the
// Model page, its three check images, and the book and camera images of the Views page.
#pragma once

#include <QIcon>
#include <QPixmap>

// 16 x 16: 0 assembly, 1 part instance, 2 Notes heading, 3 Dimensions heading, 4 note,
// 5 dimension.
QPixmap ModelRowPixmap(int image);
// 16 x 16: 0 none (transparent), 1 empty check box, 2 check box with a red cross.
QPixmap StatePixmap(int state);
// The check image and the row image side by side (32 x 16), made once per pair.
const QIcon& ModelRowIcon(int image, int state);

// The Views page: 0 open book, 1 closed book, 2..19 the standard views (even normal, odd
// selected), 20 / 21 a stored view.
const QIcon& ViewsRowIcon(int image);
