// Toolbar button pictures: the desktop theme's picture where one fits the command, else a
// 16 x 16 badge with the command's initials drawn at run time.
#pragma once

#include <QIcon>

QIcon CommandIcon(int id);
