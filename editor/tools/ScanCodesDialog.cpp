#include "editor/tools/ScanCodesDialog.h"
#include "editor/tools/ToolLayout.h"

#include "editor/shell/DialogFrame.h"
#include "platform/input/KeyMap.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Native scan codes of the extended arrow keys and what the dialog shows for them.
struct ArrowKey
{
    quint32 scanCode;
    int shown;
};
constexpr ArrowKey ArrowKeys[] = {{0x148, 200}, {0x14B, 203}, {0x14D, 205}, {0x150, 208}};

// The engine's key codes put an extended key at its code plus 128; its scan code is 0x100 plus the
// code.
quint32 scanCodeOfKeyCode(quint32 keyCode)
{
    return keyCode >= 128 ? 0x100 + keyCode - 128 : keyCode;
}

} // namespace

ScanCodesDialog::ScanCodesDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ScanCodesDialog"));
    setWindowTitle(tr("Keyboard Scancodes"));
    resize(285, 245);
    auto* layout = new QVBoxLayout(this);
    ToolLayout::setVerticalMargins(*layout, 29);
    layout->addStretch();
    auto* prompt = new QLabel(tr("Press a key to display its scan code."), this);
    prompt->setObjectName(QStringLiteral("label"));
    layout->addWidget(prompt);
    layout->addStretch();
    m_scanCodeLabel = new QLabel(this);
    m_scanCodeLabel->setObjectName(QStringLiteral("scanCodeLabel"));
    m_scanCodeLabel->setMinimumSize(111, 70);
    QFont font = m_scanCodeLabel->font();
    font.setPointSize(24);
    m_scanCodeLabel->setFont(font);
    m_scanCodeLabel->setFrameShape(QFrame::StyledPanel);
    m_scanCodeLabel->setFrameShadow(QFrame::Sunken);
    m_scanCodeLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_scanCodeLabel);
    layout->addStretch();
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    // The keyboard stays with the dialog: Space or Enter would press a focused button.
    closeButton->setFocusPolicy(Qt::NoFocus);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(closeButton);

    DialogFrame::applyTitleBar(*this);
    DialogFrame::fixSize(*this);
    setFocusPolicy(Qt::StrongFocus);
}

int ScanCodesDialog::displayedCode(quint32 nativeKey, int qtKey, bool keypad)
{
    quint32 keyCode = arvella::platform::keyCodeOfX11Key(nativeKey);
    if (keyCode == 0 && nativeKey == 0)
        keyCode = arvella::platform::keyCodeOfQtKey(qtKey, keypad);
    const quint32 scanCode = scanCodeOfKeyCode(keyCode);
    for (const ArrowKey& arrow : ArrowKeys) {
        if (arrow.scanCode == scanCode)
            return arrow.shown;
    }
    return int(scanCode & 0xFF);
}

QString ScanCodesDialog::shownText() const
{
    return m_scanCodeLabel->text();
}

bool ScanCodesDialog::event(QEvent* event)
{
    // Tab and Backtab would move the focus before reaching keyPressEvent.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

void ScanCodesDialog::keyPressEvent(QKeyEvent* event)
{
    // Not passed on: Escape and Enter show their codes instead of closing the dialog.
    const int code = displayedCode(event->nativeScanCode(), event->key(),
                                   event->modifiers().testFlag(Qt::KeypadModifier));
    m_scanCodeLabel->setText(QString::number(code));
    event->accept();
}
