// The modeless Set Transparency window: a slider from 0 to 1000 whose every move sets the
// transparency (position / 1000) of each node it was given, then repaints the views. Made once
// and hidden; each use hands it new nodes and places it; the slider keeps its position between
// uses. Closing it forgets the nodes.
#pragma once

#include <QDialog>

#include <vector>

class QSlider;

class CSetTransparencyDlg : public QDialog {
public:
    explicit CSetTransparencyDlg(QWidget* parent = nullptr);

    void SetNodes(std::vector<int> nodeIds) { m_nodeIds = std::move(nodeIds); }
    const std::vector<int>& Nodes() const { return m_nodeIds; }
    QSlider* Slider() const { return m_pSlider; }
    // What a move of the slider does.
    void OnHScroll(int position);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QSlider* m_pSlider;
    std::vector<int> m_nodeIds;
};
