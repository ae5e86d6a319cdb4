#include "gui/InboxFilesPanel.h"

#include "platform/Ui.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QUrl>

TInboxFilesPanel::TInboxFilesPanel(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("Shell_ListView"));
    m_files = new QFileSystemModel(this);
    m_files->setNameFilters({QStringLiteral("*.csv"), QStringLiteral("*.xls")});
    m_files->setNameFilterDisables(false);
    m_files->setReadOnly(false);
    setModel(m_files);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::EditKeyPressed); // F2 renames; a double click opens
    // Every column as wide as what it shows, so no name is cut; the date takes what is left.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(this, &QAbstractItemView::activated, this, &TInboxFilesPanel::openSelected);

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("&Open"), this, &TInboxFilesPanel::openSelected);
    m_menu->addAction(QStringLiteral("Open &folder"), this, &TInboxFilesPanel::openFolder);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("&Delete"), this, &TInboxFilesPanel::deleteSelected);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(viewport()->mapToGlobal(at)); });
}

void TInboxFilesPanel::showFolder(const QString &folder) { setRootIndex(m_files->setRootPath(folder)); }

QString TInboxFilesPanel::folder() const { return m_files->rootPath(); }

QStringList TInboxFilesPanel::selectedPaths() const
{
    QStringList paths;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        paths << m_files->filePath(index);
    return paths;
}

void TInboxFilesPanel::openSelected()
{
    for (const QString &path : selectedPaths())
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            Ui::current().warn(QStringLiteral("No program is set up to open %1").arg(path));
}

void TInboxFilesPanel::openFolder()
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder())))
        Ui::current().warn(QStringLiteral("No program is set up to open the folder %1").arg(folder()));
}

void TInboxFilesPanel::deleteSelected()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    const QString question = QStringLiteral("Delete %1?").arg(paths.join(QStringLiteral(", ")));
    if (Ui::current().confirmDestructive(question) != Ui::Answer::Yes)
        return;
    for (const QString &path : paths)
        if (!QFile::remove(path))
            Ui::current().error(QStringLiteral("Cannot delete %1").arg(path));
}
