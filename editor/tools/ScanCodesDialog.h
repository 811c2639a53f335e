#pragma once

#include <QDialog>

class QLabel;

// "Keyboard Scancodes": shows the scan code of every key pressed, in decimal. Every key goes to the
// label, Escape too: only the Close button (or the title bar) closes the dialog.
class ScanCodesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ScanCodesDialog(QWidget* parent);

    // The number shown for a key: the low byte of its scan code (set 1, extended keys at 0x100 plus
    // their code), except the four arrow keys of the extended block, which show 200, 203, 205 and
    // 208. nativeKey is the X key code (xcb's native scan code); without one (0) the Qt key decides.
    static int displayedCode(quint32 nativeKey, int qtKey, bool keypad);

    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_scanCodeLabel = nullptr;
};
