#include "viewer/app/explorer/ExplorerRows.h"

#include "viewer/app/explorer/ExplorerImages.h"

#include <QTreeWidgetItem>

namespace {
enum Role : int {
    kSectionRole = Qt::UserRole,
    kHeadingRole,
    kIdRole,
    kImageRole,
    kStateRole,
};
} // namespace

void SetRowTag(QTreeWidgetItem* row, const RowTag& tag) {
    row->setData(0, kSectionRole, static_cast<int>(tag.section));
    row->setData(0, kHeadingRole, tag.heading);
    row->setData(0, kIdRole, tag.id);
}

RowTag GetRowTag(const QTreeWidgetItem* row) {
    RowTag tag;
    if (!row)
        return tag;
    tag.section = static_cast<RowSection>(row->data(0, kSectionRole).toInt());
    tag.heading = row->data(0, kHeadingRole).toBool();
    tag.id = row->data(0, kIdRole).toInt();
    return tag;
}

void SetRowImages(QTreeWidgetItem* row, int image, int state) {
    row->setData(0, kImageRole, image);
    row->setData(0, kStateRole, state);
    row->setIcon(0, ModelRowIcon(image, state));
}

int GetRowImage(const QTreeWidgetItem* row) {
    return row->data(0, kImageRole).toInt();
}
int GetRowState(const QTreeWidgetItem* row) {
    return row->data(0, kStateRole).toInt();
}
