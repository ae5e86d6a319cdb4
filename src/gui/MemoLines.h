#pragma once

// A read-only memo of many lines, such as an export's text file: only the lines in view are
// laid out, so tens of thousands show at once. Selected lines copy with the copy key.

#include <QListView>
#include <QStringList>

class QStringListModel;

class MemoLines : public QListView {
    Q_OBJECT
public:
    explicit MemoLines(QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    QStringList lines() const;
    // The lines as one text, a line feed between two.
    QString text() const { return lines().join(QLatin1Char('\n')); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringListModel *m_lines;
};
