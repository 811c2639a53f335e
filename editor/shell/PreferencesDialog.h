#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class ARConfig;
class Ui_PreferencesDialog;

// The editor's settings dialog: line numbers, the script and data editors' fonts and sizes and the
// script explorer's default view mode. It reads them from the settings when it opens and writes all
// six back on Apply (or OK with unapplied changes); the settings object signals each one that really
// changed. A stored font family that is not installed shows as another family in its box; unless
// the user picks a family there, the stored name is what goes back.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    // Works on config, or on the program's settings object when it is null.
    explicit PreferencesDialog(QWidget* parent = nullptr, ARConfig* config = nullptr);
    ~PreferencesDialog() override;

private slots:
    void applyChanges();
    void onOk();
    void preferenceChanged();

private:
    // The family to store for a font box: the one read from the settings while the box still
    // shows what it showed for it.
    struct FamilyChoice
    {
        QString stored;
        QString shown;
        QString toStore(const QString& current) const { return current == shown ? stored : current; }
    };

    std::unique_ptr<Ui_PreferencesDialog> m_ui;
    ARConfig* m_config = nullptr;
    FamilyChoice m_scriptFamily;
    FamilyChoice m_dataFamily;
};
