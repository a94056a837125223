// Text between the scene graph's and the documents' Windows-1252 bytes and Qt's strings: one
// pair of conversions for the whole viewer. A character Windows-1252 lacks becomes '?', as the
// scene graph's own strings do.
#pragma once

#include <QString>

#include <string>

QString FromCp1252(const std::string& text);
std::string ToCp1252(const QString& text);
