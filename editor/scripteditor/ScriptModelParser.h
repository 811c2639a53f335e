#pragma once

#include "editor/scripteditor/ScriptStyle.h"

#include <QByteArray>
#include <QString>

class ScriptModel;

// Reads the edited script for the editor: gives every byte a style code and reports each element
// open tag, each recognised attribute and each element end to its ScriptModel. It recognises only
// what the editor needs, never reports errors, and falls back to code 0 (outside any element) for
// anything it does not recognise. Its state is the code of the last byte it styled, which the model
// keeps.
class ScriptModelParser
{
public:
    explicit ScriptModelParser(ScriptModel* model);

    // Styles and reports the bytes of script from from up to to (exclusive), then calls the model's
    // complete. The model has made from its last styled byte: the parse starts in that byte's state.
    void parse(const QByteArray& script, int from, int to);

private:
    struct AttributeMatch
    {
        int nameStart = -1;
        int nameLast = -1;
        int equals = -1;
        QString name;
    };

    void style(int position, ARSTYLETYPE code);
    char at(int position) const { return m_text.at(position); }
    // The first position from p that is not a blank (a letter).
    int skipBlanks(int p) const;
    int skipLetters(int p) const;

    void outsideStep(int& p);
    void openTagStep(int& p);
    void bodyStep(int& p);
    void valueStep(int& p);
    void closingTagStep(int& p);
    void closingTypeStep(int& p);
    void closingEndStep(int& p, int to, bool& stop);
    void stringStep(int& p, ARSTYLETYPE returnCode);
    void expressionStep(int& p);

    bool matchAttribute(int p, AttributeMatch& match) const;
    bool isClosingTagOf(int p, const QByteArray& keyword) const;
    bool isOpenTag(int p) const;

    ScriptModel* m_model;
    QByteArray m_text;
    int m_length = 0;
    // The type keyword (lower case) of the open tag read last in this call.
    QByteArray m_keyword;
};
