// Command-line classification and the run counter.
#include "viewer/app/frame/StartupRules.h"

#include "viewer/core/Settings.h"

#include <QRegularExpression>

QString ArgumentText(const QStringList& arguments) {
    return arguments.mid(1).join(' ');
}

bool IsBatchCommandLine(const QString& argumentText) {
    if (argumentText.size() <= 2)
        return false;
    const QString first =
        argumentText.section(QRegularExpression("\\s+"), 0, 0, QString::SectionSkipEmpty);
    return first.toUpper() == "/CONVERT";
}

RunCountDecision DecideUpdateCheck(int frequency, const QString& stored) {
    // The stored text read as a decimal number; text that is none counts as 0.
    const int runs = ParseDecimalInt(stored.toStdString()).value_or(0);
    const bool check = frequency == 2 || (frequency == 1 && runs == 30);
    const int next = runs >= 30 ? 1 : runs + 1;
    return {check, QString::number(next)};
}
