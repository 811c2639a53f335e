#pragma once

// An editor widget wired to its script model as a script tab wires them: every edit of the widget
// reaches the model, the model's codes reach the lexer.

#include "editor/scripteditor/ARScintilla.h"
#include "editor/scripteditor/ScriptModel.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace scripteditortest {

class ScriptEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(arvella::testsupport::widgetApplication(), nullptr);
        editor = std::make_unique<ARScintilla>();
        QObject::connect(editor.get(), &ARScintilla::textModified, &model, &ScriptModel::textModified);
        QObject::connect(&model, &ScriptModel::setStyleList, editor.get(), &ARScintilla::lexSetStyleList);
    }

    QByteArray editorText() const
    {
        return editor->text().toUtf8();
    }
    // Styles the whole document now (offscreen the widget styles only when it paints).
    void colourise() const
    {
        editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    }
    int caret() const
    {
        return int(editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    }
    void putCaret(int position) const
    {
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position);
    }

    ScriptModel model;
    std::unique_ptr<ARScintilla> editor;
};

} // namespace scripteditortest
