/*
 * Shows the lines in a QStringListModel that the view owns; setLines replaces the whole list and
 * lines reads it back. The copy key is taken over so the selected lines go to the clipboard in row
 * order, joined by line feeds; every other key goes to the list view.
 */
#include "gui/MemoLines.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QStringListModel>

#include <algorithm>

MemoLines::MemoLines(QWidget *parent) : QListView(parent), m_lines(new QStringListModel(this))
{
    setModel(m_lines);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MemoLines::setLines(const QStringList &lines) { m_lines->setStringList(lines); }

QStringList MemoLines::lines() const { return m_lines->stringList(); }

void MemoLines::keyPressEvent(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Copy)) {
        QListView::keyPressEvent(event);
        return;
    }
    QModelIndexList selected = selectionModel()->selectedRows();
    // The selection can list rows in any order, so a selection of row 5 and then row 2 is sorted
    // to copy row 2 first.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList copied;
    for (const QModelIndex &index : selected)
        copied << index.data().toString();
    QApplication::clipboard()->setText(copied.join(QLatin1Char('\n')));
}
