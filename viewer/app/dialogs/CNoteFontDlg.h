// The note's font dialog: the font chooser with the text colour beside it (a swatch button that
// opens the colour dialog). The caller sets m_logFont and m_color, runs DoModal and reads both
// after QDialog::Accepted; Cancel leaves them as they were. Fonts are shown in points at 96
// pixels to the inch, the record's own measure.
#pragma once

#include "interfaces/ISceneGraph.h"

#include <QColor>
#include <QDialog>

class QFontDialog;
class QPushButton;

class CNoteFontDlg : public QDialog {
public:
    explicit CNoteFontDlg(QWidget* parent = nullptr);

    int DoModal();
    void done(int result) override;

    // The chooser inside the dialog, for those who script it.
    QFontDialog* FontChooser() const { return m_fonts; }
    void SetColor(const QColor& color);

    tagZELLOGFONT m_logFont{};
    unsigned long m_color = 0; // Windows RGB, red in the low byte

private:
    QFontDialog* m_fonts;
    QPushButton* m_colorButton;
    QColor m_chosen;
    QFont m_shown; // the record's font as the chooser shows it
};
