/*
 * Shows six settings in a form and writes them back on request. The constructor has setupUi()
 * build the widgets, fills them from the config, and only then connects their change signals to
 * preferenceChanged(), which enables Apply. That button's enabled state is the dialog's one record
 * of unsaved edits: onOk() reads it, and a full save in applyChanges() clears it. Each font family
 * is kept as a stored and shown pair, so that a family the box cannot show survives a save.
 */
#include "editor/shell/PreferencesDialog.h"

#include "editor/app/ARConfig.h"
#include "platform/prompts/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

// The dialog's form: one page of a stacked widget, a grid of three columns, and the buttons.
class Ui_PreferencesDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* page = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* scriptEditorCaption = nullptr;
    QCheckBox* scriptLineNumbersCheckbox = nullptr;
    QLabel* scriptFontLabel = nullptr;
    QFontComboBox* scriptFontComboBox = nullptr;
    QSpinBox* scriptPointSizeEdit = nullptr;
    QLabel* dataEditorCaption = nullptr;
    QLabel* dataFontLabel = nullptr;
    QFontComboBox* dataFontComboBox = nullptr;
    QSpinBox* dataPointSizeEdit = nullptr;
    QLabel* scriptExplorerCaption = nullptr;
    QLabel* scriptExplorerModeLabel = nullptr;
    QComboBox* scriptExplorerModeComboBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // The page and its grid come first, because caption(), rightLabel(), fontBox() and sizeBox()
    // all add to them. Texts come last: retranslateUi() writes to widgets made all through this
    // method, so they must exist by then.
    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("PreferencesDialog"));
        dialog->resize(489, 318);
        verticalLayout = new QVBoxLayout(dialog);
        stackedWidget = named(new QStackedWidget(dialog), "stackedWidget");
        page = named(new QWidget, "page");
        gridLayout = new QGridLayout(page);

        scriptEditorCaption = caption(0, "scriptEditorCaption");
        scriptLineNumbersCheckbox = named(new QCheckBox(page), "scriptLineNumbersCheckbox");
        // Starts in column 1 and spans two columns, lining up with the font and size boxes below
        // and leaving the label column free.
        gridLayout->addWidget(scriptLineNumbersCheckbox, 1, 1, 1, 2);
        scriptFontLabel = rightLabel(2, "scriptFontLabel");
        scriptFontComboBox = fontBox(2, "scriptFontComboBox");
        // Only fixed-pitch fonts are offered here, so a stored proportional family can show as
        // another one; m_scriptFamily keeps its name.
        scriptFontComboBox->setFontFilters(QFontComboBox::MonospacedFonts);
        scriptPointSizeEdit = sizeBox(2, "scriptPointSizeEdit");

        dataEditorCaption = caption(7, "dataEditorCaption");
        dataFontLabel = rightLabel(8, "dataFontLabel");
        dataFontComboBox = fontBox(8, "dataFontComboBox");
        dataPointSizeEdit = sizeBox(8, "dataPointSizeEdit");
        // Takes the spare height, keeping the font rows together at the top and the explorer rows
        // at the bottom.
        gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 9, 0);

        scriptExplorerCaption = caption(10, "scriptExplorerCaption");
        scriptExplorerModeLabel = rightLabel(11, "scriptExplorerModeLabel");
        scriptExplorerModeComboBox = named(new QComboBox(page), "scriptExplorerModeComboBox");
        // Three blank entries, because setItemText() in retranslateUi() can only change entries
        // that exist.
        scriptExplorerModeComboBox->addItems({QString(), QString(), QString()});
        gridLayout->addWidget(scriptExplorerModeComboBox, 11, 1);

        stackedWidget->addWidget(page);
        verticalLayout->addWidget(stackedWidget);
        buttonBox = named(new QDialogButtonBox(dialog), "buttonBox");
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                      | QDialogButtonBox::Apply);
        buttonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
        buttonBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
        buttonBox->button(QDialogButtonBox::Apply)->setObjectName(QStringLiteral("applyButton"));
        verticalLayout->addWidget(buttonBox);

        QWidget::setTabOrder(scriptLineNumbersCheckbox, scriptFontComboBox);
        QWidget::setTabOrder(scriptFontComboBox, scriptPointSizeEdit);
        QWidget::setTabOrder(scriptPointSizeEdit, dataFontComboBox);
        QWidget::setTabOrder(dataFontComboBox, dataPointSizeEdit);
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Settings"));
        scriptEditorCaption->setText(tr("Script Editor"));
        scriptLineNumbersCheckbox->setText(tr("Show line numbers"));
        scriptFontLabel->setText(tr("Font:"));
        scriptPointSizeEdit->setSuffix(tr(" pt"));
        dataEditorCaption->setText(tr("Data Editor"));
        dataFontLabel->setText(tr("Font:"));
        dataPointSizeEdit->setSuffix(tr(" pt"));
        scriptExplorerCaption->setText(tr("Script Explorer"));
        scriptExplorerModeLabel->setText(tr("Default view mode:"));
        // The entry's index is the value saved as the explorer mode, so Alphabetic is 0, Position
        // 1 and Type 2; reordering the entries would change what stored settings mean.
        scriptExplorerModeComboBox->setItemText(0, tr("Alphabetic"));
        scriptExplorerModeComboBox->setItemText(1, tr("Position"));
        scriptExplorerModeComboBox->setItemText(2, tr("Type"));
    }

private:
    // This class is no QObject, so it names the translation context itself; it is the same one
    // that tr() in PreferencesDialog uses.
    static QString tr(const char* text)
    {
        return QCoreApplication::translate("PreferencesDialog", text);
    }
    // Hands back the object with its own type, so creating, naming and assigning fit in one
    // expression.
    template <typename T> static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }
    // A bold section caption over a horizontal line, across the three columns.
    QLabel* caption(int row, const char* name)
    {
        // The holder puts label and line in one grid cell. Only the label is returned, as its text
        // is set later.
        auto* holder = new QWidget(page);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel* label = named(new QLabel(holder), name);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        auto* line = new QFrame(holder);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(label);
        // Stretch 1 gives the line the width that the label does not need.
        layout->addWidget(line, 1);
        gridLayout->addWidget(holder, row, 0, 1, 3);
        return label;
    }
    QLabel* rightLabel(int row, const char* name)
    {
        QLabel* label = named(new QLabel(page), name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridLayout->addWidget(label, row, 0);
        return label;
    }
    QFontComboBox* fontBox(int row, const char* name)
    {
        QFontComboBox* box = named(new QFontComboBox(page), name);
        // Without typing, the text that applyChanges() reads comes from a choice in the box and
        // not from half-typed input.
        box->setEditable(false);
        gridLayout->addWidget(box, row, 1);
        return box;
    }
    QSpinBox* sizeBox(int row, const char* name)
    {
        QSpinBox* box = named(new QSpinBox(page), name);
        box->setButtonSymbols(QAbstractSpinBox::PlusMinus);
        // A point size must be above zero for QFont.
        box->setMinimum(1);
        gridLayout->addWidget(box, row, 2);
        return box;
    }
};

namespace {

// Shows a font of the family in the box and answers the family the box then shows.
QString showFamily(QFontComboBox* box, const QString& family)
{
    box->setCurrentFont(QFont(family));
    return box->currentText();
}

} // namespace

// The config is used through a plain pointer, so it must outlive the dialog.
PreferencesDialog::PreferencesDialog(QWidget* parent, ARConfig* config)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_PreferencesDialog>()),
      m_config(config ? config : &ARConfig::instance())
{
    Ui_PreferencesDialog& ui = *m_ui;
    ui.setupUi(this);
    QPushButton* apply = ui.buttonBox->button(QDialogButtonBox::Apply);
    apply->setEnabled(false);

    // All values go in before the connects below; otherwise filling the form would count as a
    // user's change and enable Apply.
    ui.scriptLineNumbersCheckbox->setChecked(m_config->enableLineNumbers());
    // Say "Foo Mono" is stored but not installed and the box shows "Bar Mono": stored and shown
    // then differ, and toStore() uses the pair to give "Foo Mono" back.
    m_scriptFamily.stored = m_config->scriptEditorFontFamily();
    m_scriptFamily.shown = showFamily(ui.scriptFontComboBox, m_scriptFamily.stored);
    ui.scriptPointSizeEdit->setValue(m_config->scriptEditorFontSize());
    m_dataFamily.stored = m_config->dataEditorFontFamily();
    m_dataFamily.shown = showFamily(ui.dataFontComboBox, m_dataFamily.stored);
    ui.dataPointSizeEdit->setValue(m_config->dataEditorFontSize());
    ui.scriptExplorerModeComboBox->setCurrentIndex(m_config->defaultExplorerMode());

    connect(ui.buttonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &PreferencesDialog::applyChanges);
    connect(ui.buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &PreferencesDialog::onOk);
    connect(ui.scriptFontComboBox, &QFontComboBox::currentFontChanged, this,
            &PreferencesDialog::preferenceChanged);
    connect(ui.dataFontComboBox, &QFontComboBox::currentFontChanged, this,
            &PreferencesDialog::preferenceChanged);
    connect(ui.scriptPointSizeEdit, &QSpinBox::valueChanged, this, &PreferencesDialog::preferenceChanged);
    connect(ui.dataPointSizeEdit, &QSpinBox::valueChanged, this, &PreferencesDialog::preferenceChanged);
    connect(ui.scriptLineNumbersCheckbox, &QCheckBox::toggled, this,
            &PreferencesDialog::preferenceChanged);
    connect(ui.scriptExplorerModeComboBox, &QComboBox::currentIndexChanged, this,
            &PreferencesDialog::preferenceChanged);
    // Replaces the size given in setupUi() with one that fits the filled form.
    resize(sizeHint());
}

// Defined here, where Ui_PreferencesDialog is complete; the unique_ptr cannot delete a type that
// the header only declares.
PreferencesDialog::~PreferencesDialog() = default;

// Any connected change enables Apply, even one that sets a value back to what was saved; nothing
// compares the values.
void PreferencesDialog::preferenceChanged()
{
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void PreferencesDialog::applyChanges()
{
    Ui_PreferencesDialog& ui = *m_ui;
    // With "Foo Mono" stored and "Bar Mono" shown, an untouched box yields "Foo Mono", while
    // picking "Baz Mono" yields "Baz Mono".
    const QString scriptFamily = m_scriptFamily.toStore(ui.scriptFontComboBox->currentText());
    const QString dataFamily = m_dataFamily.toStore(ui.dataFontComboBox->currentText());
    // Every setter runs, whatever an earlier one answered.
    bool saved = m_config->setEnableLineNumbers(ui.scriptLineNumbersCheckbox->isChecked());
    // The setter stands left of "&& saved" because && skips its right side once the left is false.
    saved = m_config->setScriptEditorFontFamily(scriptFamily) && saved;
    saved = m_config->setScriptEditorFontSize(ui.scriptPointSizeEdit->value()) && saved;
    saved = m_config->setDataEditorFontFamily(dataFamily) && saved;
    saved = m_config->setDataEditorFontSize(ui.dataPointSizeEdit->value()) && saved;
    saved = m_config->setDefaultExplorerMode(ui.scriptExplorerModeComboBox->currentIndex()) && saved;
    if (saved) {
        // The saved names become the new baseline. After "Baz Mono" is picked and saved, both
        // halves of the pair are "Baz Mono", so the next Apply compares against that and not the
        // family first loaded.
        m_scriptFamily = {scriptFamily, ui.scriptFontComboBox->currentText()};
        m_dataFamily = {dataFamily, ui.dataFontComboBox->currentText()};
        ui.buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
        return;
    }
    // On a failure the pairs and the enabled Apply button stay as they are, so pressing Apply
    // again retries all six.
    arvella::platform::prompts().messageBox(tr("Not Saved"), tr("Changes not saved"),
                                            arvella::platform::MessageButtons::Ok,
                                            arvella::platform::MessageIcon::Information);
}

void PreferencesDialog::onOk()
{
    // With Apply disabled there is nothing unsaved, and OK closes without writing to the config.
    if (m_ui->buttonBox->button(QDialogButtonBox::Apply)->isEnabled())
        applyChanges();
    accept();
}
