// The message list: every notice of the session (what an import left out, a grid switched off)
// with the time it came, newest last, in a small tool window the View menu opens. It keeps the
// notices while hidden; Clear empties it.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <vector>

class QListWidget;

class CMessagesDlg : public QDialog {
public:
    explicit CMessagesDlg(QWidget* owner);

    struct Entry {
        QDateTime time;
        QString text;
    };
    // A notice into the list, on one line, shown at the bottom.
    void Add(const QString& text, const QDateTime& time = QDateTime::currentDateTime());
    void Clear();
    const std::vector<Entry>& Entries() const { return m_entries; }
    QListWidget* List() const { return m_list; }

    // A notice's text on one line, as the list and the status bar show it.
    static QString OneLine(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<Entry> m_entries;
    QListWidget* m_list;
};
