#pragma once

class QDialog;

// A dialog's frame with a title, the system menu and Close, and no minimise
// or maximise buttons.
void useSystemMenuOnly(QDialog &dialog);
