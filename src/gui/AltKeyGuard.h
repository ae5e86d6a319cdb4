#pragma once

#include <QObject>

// Keeps Alt combinations out of edit boxes: a combination that no menu or
// button takes (Alt+H with no "H" mnemonic, say) would otherwise type its
// letter into the box that has the focus.
class AltKeyGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
