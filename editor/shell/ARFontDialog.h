#pragma once

#include <QColor>
#include <QFontDialog>

class ARColorComboBox;
class QLineEdit;

// Qt's own (never the desktop's) font dialog with a colour row added under its effects, whose
// colour the sample text takes. It remembers the screen it was on when it was closed through its
// title bar or close(), for callers that open a follow-up window there.
class ARFontDialog : public QFontDialog
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)

public:
    explicit ARFontDialog(QWidget* parent = nullptr);

    // The chosen colour; black without a colour row.
    QColor fontColor() const;
    // Ignored without a colour row or for a colour the row does not list.
    void setFontColor(const QColor& color);

    // The number of the screen the dialog was on when it received a close event; -1 before.
    int screenNumber() const { return m_screen; }

    ARColorComboBox* colorBox() const { return m_colorBox; }
    QLineEdit* sampleEdit() const { return m_sampleEdit; }

public slots:
    void updateSampleColor();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ARColorComboBox* m_colorBox = nullptr;
    QLineEdit* m_sampleEdit = nullptr;
    int m_screen = -1;
};
