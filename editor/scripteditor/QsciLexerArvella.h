#pragma once

#include "editor/scripteditor/ScriptStyle.h"

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QsciScintilla;

// The script editor's lexer. It does no lexing of its own: it copies the style codes that the
// script model computed onto the document, and defines what the 17 codes look like (nine
// descriptors: description, colours, bold).
class QsciLexerArvella : public QsciLexerCustom
{
    Q_OBJECT

public:
    explicit QsciLexerArvella(QObject* parent = nullptr);
    ~QsciLexerArvella() override;

    const char* language() const override;
    const char* lexer() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

    // The family the lexer's fonts use for a stored family: "Consolas" is not installed here and
    // is shown as "DejaVu Sans Mono" (the stored setting keeps "Consolas").
    static QString availableFamily(const QString& family);

signals:
    void coloriseComplete();

public slots:
    void setStyleList(QList<ARSTYLETYPE>* pList);
    // A style of the table gets the font with its descriptor's weight and italic flag; a negative
    // style sets every style of the table so; any other style gets the font as it is.
    void setFont(const QFont& f, int style) override;
    void setFont(const QFont& f) { setFont(f, -1); }

private:
    QsciScintilla* m_document = nullptr;
    QList<ARSTYLETYPE>* m_styleList = nullptr;
};
