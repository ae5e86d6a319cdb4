/*
 * Lists a folder's .csv and .xls files in an editable tree view backed by a QFileSystemModel, and
 * acts on the selection. Renames go through RenameDelegate, which writes the new name to the model
 * and warns when the folder refuses it. Open, the context menu and double clicks all act on
 * selectedPaths, the files of the selected rows.
 */
#include "gui/InboxFilesPanel.h"

#include "gui/DesktopOpen.h"
#include "platform/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>

namespace {

// A rename the folder refuses is told, naming the name; the file keeps its own.
class RenameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(model);
        const auto *line = qobject_cast<const QLineEdit *>(editor);
        // Other models, editors or columns get the default handling; only names typed in the first
        // column are renamed here.
        if (!files || !line || index.column() != 0) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        const QString name = line->text();
        const QFileInfo file = files->fileInfo(index);
        // An unchanged name is not written; otherwise setData tries the rename, and a false result
        // leads to the warning below.
        if (name == file.fileName() || model->setData(index, name))
            return;
        // An existing file with the new name is told apart from any other refusal.
        const QString reason = QFileInfo::exists(file.dir().filePath(name))
                                   ? QStringLiteral("a file of that name is already there")
                                   : QStringLiteral("the folder does not allow that name");
        Ui::current().warn(QStringLiteral("%1 cannot be renamed to \"%2\": %3. It keeps its name.")
                               .arg(file.fileName(), name, reason));
    }
};

} // namespace

TInboxFilesPanel::TInboxFilesPanel(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("Shell_ListView"));
    m_files = new QFileSystemModel(this);
    m_files->setNameFilters({QStringLiteral("*.csv"), QStringLiteral("*.xls")});
    // Files that do not match the filters are hidden rather than shown greyed out.
    m_files->setNameFilterDisables(false);
    // The model must not be read-only, or renames and drops could not change files.
    m_files->setReadOnly(false);
    setModel(m_files);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::EditKeyPressed); // F2 renames; a double click opens
    setItemDelegate(new RenameDelegate(this));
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
    // selectedRows gives one index per selected row, so each file is listed once however many
    // columns are selected.
    for (const QModelIndex &index : selectionModel()->selectedRows())
        paths << m_files->filePath(index);
    return paths;
}

void TInboxFilesPanel::openSelected()
{
    // Files open in selection order; the first one that fails to open stops the rest.
    for (const QString &path : selectedPaths())
        if (!openWithDesktop(path))
            return; // the reason is the same for the others
}

void TInboxFilesPanel::openFolder() { openWithDesktop(folder()); }

void TInboxFilesPanel::deleteSelected()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    // One question covers all selected files and names each by its full path.
    const QString question = QStringLiteral("Delete %1?").arg(paths.join(QStringLiteral(", ")));
    if (Ui::current().confirmDestructive(question) != Ui::Answer::Yes)
        return;
    // A failed removal is reported, and the remaining files are still tried.
    for (const QString &path : paths)
        if (!QFile::remove(path))
            Ui::current().error(QStringLiteral("Cannot delete %1").arg(path));
}
