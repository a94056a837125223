// The start-up's decisions that need no window: whether a command line starts the batch
// conversion, the words of an argument text, and the automatic update check's run counter.
#pragma once

#include <QString>
#include <QStringList>

// The argument text of a command line: the arguments after the program joined by one blank.
QString ArgumentText(const QStringList& arguments);

// The batch conversion runs when the argument text is longer than two characters and its first
// blank-delimited word, upper-cased, is "/CONVERT".
bool IsBatchCommandLine(const QString& argumentText);

// What one start does with the stored "NumOfRuns": whether the update check runs and the text
// stored back. `frequency` is g_nFrequencyUpdates (0 never, 1 sometimes, 2 always); `stored`
// the stored text ("30" when absent).
struct RunCountDecision {
    bool check;
    QString store;
};
RunCountDecision DecideUpdateCheck(int frequency, const QString& stored);
