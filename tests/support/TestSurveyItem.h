#pragma once

// A survey item of the tests, made by the script's factory for <textbox> while a
// TestSurveyItemFactory lives: one answer, its column name, and "monkey <name>" as the answer of
// a simulated participant. It lays itself out 20 px high below the item before it, answers what
// the test gives it (answers, by presentation), and logs what the page does with it, so that tests
// see the page's and the survey's part alone.

#include "engine/expressions/ExpressionSetting.h"
#include "engine/language/KeywordCodes.h"
#include "engine/model/AttributeCommand.h"
#include "engine/survey/SurveyItem.h"
#include "engine/survey/SurveyPage.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace arvella::testing {

// What each item did, by item name; kept by the factory beyond the script.
using SurveyItemLogs = QMap<QString, QStringList>;

class TestSurveyItem final : public SurveyItem
{
public:
    TestSurveyItem(const QString& name, std::shared_ptr<SurveyItemLogs> logs)
        : SurveyItem(name, QString(), ElementTypeCode(44)), m_logs(std::move(logs))
    {
    }
    ~TestSurveyItem() override
    {
        if (m_logs)
            (*m_logs)[name()] = log;
    }

    // What the page did, in order: "layout <page caption> <number> back:<0|1> last:<0|1> <top>", "draw", "focus", "set <text>",
    // "validate", "flag <valid>", "answer", "destroy", "monkey".
    QStringList log;
    // The answers a participant gives at the presentations, in order ("" keeps what is set);
    // later presentations keep the last.
    QStringList typed;
    bool required = false;
    // Whether a simulated participant gives an answer.
    bool monkeyAnswers = true;

    bool setAttribute(AttributeCommand& command) override
    {
        switch (command.code) {
        case attr::defaultresponse:
            m_default = std::make_unique<ExpressionSetting>(this, command.value.trimmed());
            return true;
        case attr::required:
            return parseBoolean(command.value, required) >= 0;
        default:
            return SurveyItem::setAttribute(command);
        }
    }

    bool layout(SurveyPage& page, qint32 questionNumber, qint32 top) override
    {
        m_page = &page;
        m_rect = PixelRect{page.leftMargin(), top, 100, 20};
        log << QStringLiteral("layout %1 %2 back:%3 last:%4 %5")
                   .arg(page.displayedCaption())
                   .arg(questionNumber)
                   .arg(page.isBackButtonShown() ? 1 : 0)
                   .arg(page.isLastPage() ? 1 : 0)
                   .arg(top);
        return true;
    }
    const PixelRect& rect() const override { return m_rect; }
    bool usesPageLayout() const override { return true; }
    bool draw() override
    {
        log << QStringLiteral("draw");
        m_shown = true;
        ++m_presentations;
        return true;
    }
    void setFocus() override { log << QStringLiteral("focus"); }
    bool erase() override { return true; }
    void destroyControls() override
    {
        log << QStringLiteral("destroy");
        m_shown = false;
    }
    bool hasControl() const override { return m_shown; }
    void simulateAnswer() override
    {
        log << QStringLiteral("monkey");
        if (monkeyAnswers)
            m_answer = QStringLiteral("monkey ") + name();
    }
    bool isQuestion() const override { return true; }
    qint32 answerCount() const override { return 1; }
    const QString& columnName(qint32, const SurveyPage* page) override
    {
        m_column = pageCount() < 2 || page == nullptr ? name() : page->name() + QLatin1Char('_') + name();
        return m_column;
    }
    const QString& answer(qint32) override
    {
        // The participant's typing of this presentation, read from the "control".
        if (m_shown && !typed.isEmpty()) {
            const QString& now = typed.at(qMin<qsizetype>(m_presentations, typed.size()) - 1);
            if (!now.isEmpty())
                m_answer = now;
        }
        return m_answer;
    }
    void setAnswer(qint32, const QString& text) override
    {
        log << QStringLiteral("set ") + text;
        m_answer = text;
    }
    bool isCorrect() override { return true; }
    bool validateAnswer() override
    {
        log << QStringLiteral("validate");
        return !required || !answer(0).isEmpty();
    }
    ExpressionSetting* defaultResponse() const override { return m_default.get(); }

protected:
    bool sizeControl(bool) override { return true; }
    bool showControls() override { return true; }
    void readAnswer() override {}
    bool flagCaption(bool valid) override
    {
        log << QStringLiteral("flag %1").arg(valid ? 1 : 0);
        return true;
    }

private:
    std::shared_ptr<SurveyItemLogs> m_logs;
    SurveyPage* m_page = nullptr;
    PixelRect m_rect{0, 0, 0, 0};
    QString m_answer;
    QString m_column;
    bool m_shown = false;
    qsizetype m_presentations = 0;
    std::unique_ptr<ExpressionSetting> m_default;
};

// Installs the test item as the script's <textbox> for its lifetime; each item typed answers
// (typed[name]) and leaves its log in logs when its script goes.
class TestSurveyItemFactory
{
public:
    TestSurveyItemFactory()
    {
        setSurveyItemFactory([this](ElementTypeCode type, const QString& name) -> std::unique_ptr<Element> {
            if (type != 44)
                return nullptr;
            auto item = makeElement<TestSurveyItem>(name, logs);
            item->typed = typed.value(name.toLower());
            item->monkeyAnswers = !silent.contains(name.toLower());
            return item;
        });
    }
    ~TestSurveyItemFactory() { setSurveyItemFactory(nullptr); }
    TestSurveyItemFactory(const TestSurveyItemFactory&) = delete;
    TestSurveyItemFactory& operator=(const TestSurveyItemFactory&) = delete;

    QMap<QString, QStringList> typed;
    // Items to which a simulated participant gives no answer.
    QStringList silent;
    std::shared_ptr<SurveyItemLogs> logs = std::make_shared<SurveyItemLogs>();
};

} // namespace arvella::testing
