#include "viewer/core/Cp1252Text.h"

#include "platform/text/Encoding.h"

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(kx::Cp1252ToUtf8(text));
}

std::string ToCp1252(const QString& text) {
    return kx::Utf8ToCp1252(text.toStdString());
}
