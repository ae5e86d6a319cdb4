#pragma once

// The "CSV/ XLS files" tab of the main window: the export files in the inbox.
// A double click or Open opens a file with the desktop's program for it, F2
// renames it, and the context menu also opens the folder or deletes files.

#include <QTreeView>

class QFileSystemModel;
class QMenu;

class TInboxFilesPanel : public QTreeView {
    Q_OBJECT
public:
    explicit TInboxFilesPanel(QWidget *parent = nullptr);

    void showFolder(const QString &folder);
    QString folder() const;
    QFileSystemModel *files() const { return m_files; }
    // The context menu's entries: Open, Open folder, Delete.
    QMenu *contextMenu() const { return m_menu; }

    void openSelected();
    void openFolder();
    // Asks, then deletes the selected files.
    void deleteSelected();

private:
    QStringList selectedPaths() const;

    QFileSystemModel *m_files;
    QMenu *m_menu;
};
