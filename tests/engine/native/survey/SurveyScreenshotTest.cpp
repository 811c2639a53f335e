// Whole scripts with a survey page, a rating scale and an open question run on the OpenGL presenter
// with the Qt controls under Xvfb and a window manager, as a participant's screen shows them: the
// controls sit where the layouts put them, and the screen after a hundred presents matches a golden
// picture on the controls and what is drawn around them. Text in the open question is typed by
// xdotool, through the X server as a keyboard would.
//
// ARVELLA_UPDATE_GOLDEN=1 writes the screenshots as the new golden pictures (look at them first).

#include "engine/display/GraphicsBase.h"
#include "engine/native/display/Direct2DGraphics.h"
#include "platform/present/IPresenter.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/EnvironmentSkip.h"
#include "tests/support/HostScriptRun.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QDir>
#include <QMap>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace arvella {
namespace {

constexpr char ShotVariable[] = "ARVELLA_TEST_SCREENSHOT";
constexpr char CaseVariable[] = "ARVELLA_TEST_SHOT_CASE";
// The presents between the controls showing and the screenshot.
constexpr quint64 PresentsBeforeShot = 100;

const char* const TypedText = "quiet morning";

// A block of the one trial named, and the experiment of that block.
const char* const OneTrialExperiment = R"(
<block b>
/trials = [1 = %1]
</block>
<expt>
/blocks = [1 = b]
</expt>
)";

struct ShotCase
{
    const char* name;   // also the golden picture's file name
    // The script; the trial run in a block of its own, or none where the script runs a survey
    // named like it.
    const char* script;
    const char* trial;
    // The control whose showing means the screen to take is up (a button caption, or "edit").
    const char* shownBy;
    // The button clicked to move on before that screen (empty: none), and those that end the run
    // after it, one a screen, split by "|".
    const char* passBefore;
    const char* finish;
    bool typesText;
};

const ShotCase Cases[] = {
    {"survey-page", R"(
<surveypage first>
/caption = "Welcome to the study"
</surveypage>
<surveypage second>
/caption = "Second page"
/subcaption = "Press Next when you are ready."
</surveypage>
<surveypage third>
/caption = "Last page"
</surveypage>
<survey exp>
/pages = [1 = first; 2 = second; 3 = third]
</survey>
)",
     nullptr, "Back", "Next", "Next|Finish", false},
    {"likert", R"(
<likert rating>
/anchors = [1 = "not at all"; 5 = "very much"]
</likert>
)",
     "rating", "1", "", "3", false},
    {"open-ended", R"(
<openended answer>
</openended>
)",
     "answer", "edit", "", "Next >>", true},
    // Every kind of survey item on one page, in three columns inside the page's surface (which
    // ends at the right margin). The participant chooses the other colour (its box opens) and
    // opens the second drop-down before the screenshot.
    {"every-kind", R"(
<textbox name>
/caption = "Your name"
/position = (20px, 20px)
/size = (230px, 60px)
/required = false
</textbox>
<textbox story>
/caption = "Your morning"
/multiline = true
/textboxsize = (220px, 50px)
/position = (20px, 90px)
/size = (230px, 80px)
/required = false
</textbox>
<radiobuttons colour>
/caption = "Colour"
/options = ("red", "green")
/other = "Other:"
/position = (20px, 190px)
/size = (230px, 120px)
/required = false
</radiobuttons>
<checkboxes languages>
/caption = "Languages"
/options = ("English", "French")
/position = (20px, 320px)
/size = (230px, 80px)
/required = false
</checkboxes>
<image sun>
/caption = "The sun"
/items = ("sun.png")
/position = (20px, 420px)
/size = (230px, 100px)
</image>
<dropdown country>
/caption = "Country"
/options = ("France", "Spain", "Italy")
/position = (260px, 20px)
/size = (220px, 100px)
/required = false
</dropdown>
<dropdown city>
/caption = "City"
/options = ("Lyon", "Seville", "Turin")
/position = (260px, 140px)
/size = (220px, 100px)
/required = false
</dropdown>
<listbox fruit>
/caption = "Fruit"
/options = ("apple", "pear", "plum", "quince")
/listsize = (150px, 80px)
/position = (260px, 350px)
/size = (230px, 120px)
/required = false
</listbox>
<slider mood>
/caption = "Mood"
/orientation = vertical
/labels = ("good", "fair", "poor")
/position = (490px, 20px)
/size = (230px, 250px)
</slider>
<slider sleep>
/caption = "Hours of sleep"
/range = (0, 12)
/labels = ("0", "6", "12")
/position = (490px, 290px)
/size = (230px, 110px)
</slider>
<caption thanks>
/caption = "Thank you!"
/subcaption = "Almost done."
/position = (490px, 410px)
/size = (230px, 60px)
</caption>
<surveypage all>
/showpagenumbers = false
/questions = [1 = name; 2 = story; 3 = colour; 4 = languages; 5 = sun; 6 = country; 7 = city; 8 = fruit;
9 = mood; 10 = sleep; 11 = thanks]
</surveypage>
<survey exp>
/pages = [1 = all]
</survey>
)",
     nullptr, "Finish", "", "Finish", false},
};


const char* const EveryKindCase = "every-kind";

// The picture of the every-kind page: 80 x 60, a yellow disc on blue with a white band.
QImage sunPicture()
{
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 200));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 210, 40));
    painter.drawEllipse(QRect(25, 15, 30, 30));
    painter.fillRect(QRect(0, 50, 80, 4), Qt::white);
    return picture;
}

const ShotCase* caseNamed(const QString& name)
{
    for (const ShotCase& c : Cases) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// The run window's visible controls: buttons, check boxes and radio buttons by caption, a
// one-line edit box as "edit", a multi-line one as "multiline", sliders as "slider horizontal" and
// "slider vertical", drop-downs as "dropdown", list boxes as "listbox"; a name that several share
// is numbered from the left and top ("edit", "edit#2", ...).
QMap<QString, QWidget*> visibleControls()
{
    QList<std::pair<QString, QWidget*>> found;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible() || widget->isWindow())
            continue;
        QString name;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            name = button->text();
        else if (qobject_cast<QLineEdit*>(widget) != nullptr && qobject_cast<QComboBox*>(widget->parentWidget()) == nullptr)
            name = QStringLiteral("edit");
        else if (qobject_cast<QPlainTextEdit*>(widget) != nullptr)
            name = QStringLiteral("multiline");
        else if (auto* slider = qobject_cast<QSlider*>(widget))
            name = slider->orientation() == Qt::Vertical ? QStringLiteral("slider vertical")
                                                         : QStringLiteral("slider horizontal");
        else if (qobject_cast<QComboBox*>(widget) != nullptr)
            name = QStringLiteral("dropdown");
        else if (qobject_cast<QListWidget*>(widget) != nullptr)
            name = QStringLiteral("listbox");
        if (!name.isEmpty())
            found.append({name, widget});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const QPoint pa = a.second->mapToGlobal(QPoint(0, 0));
        const QPoint pb = b.second->mapToGlobal(QPoint(0, 0));
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    QMap<QString, QWidget*> controls;
    QMap<QString, int> seen;
    for (const auto& [name, widget] : found) {
        const int n = ++seen[name];
        controls.insert(n == 1 ? name : QStringLiteral("%1#%2").arg(name).arg(n), widget);
    }
    return controls;
}

QString editText(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
        return box->toPlainText();
    return QString();
}

quint64 presentsSoFar()
{
    auto* graphics = dynamic_cast<Direct2DGraphics*>(GraphicsBase::current());
    return graphics != nullptr ? graphics->presenter().frameLog().totalFrames() : 0;
}

// A control reported by the child: "control CAPTION x,y wxh" in screen pixels.
QMap<QString, QRect> reportedControls(const QString& report)
{
    QMap<QString, QRect> controls;
    static const QRegularExpression line(QStringLiteral("^control (.+) (-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(report); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        controls.insert(m.captured(1), QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                                             m.captured(5).toInt()));
    }
    return controls;
}

// Where each case's controls must be on an 800 x 600 screen, and the rectangles compared.
QList<QRect> checkLayout(const ShotCase& c, const QMap<QString, QRect>& controls)
{
    const QString name = QLatin1String(c.name);
    QList<QRect> compared;
    if (name == QLatin1String("survey-page")) {
        // Next starts 5 % right of the middle, Back ends 5 % left of it; both end at 90 % of the height.
        EXPECT_EQ(controls.keys(), QStringList({"Back", "Next"}));
        const QRect back = controls.value(QStringLiteral("Back"));
        const QRect next = controls.value(QStringLiteral("Next"));
        EXPECT_EQ(next.left(), 440);
        EXPECT_EQ(back.right() + 1, 360);
        EXPECT_EQ(next.bottom() + 1, 540);
        EXPECT_EQ(back.bottom() + 1, 540);
        EXPECT_EQ(back.size(), next.size());
        compared = {back.adjusted(-10, -10, 10, 10), next.adjusted(-10, -10, 10, 10), QRect(0, 0, 800, 120)};
    } else if (name == QLatin1String("likert")) {
        // Five 30-pixel buttons in a row, spread evenly for the anchors, the middle one at the
        // centre of the screen.
        EXPECT_EQ(controls.keys(), QStringList({"1", "2", "3", "4", "5"}));
        const QRect first = controls.value(QStringLiteral("1"));
        const int step = controls.value(QStringLiteral("2")).left() - first.left();
        EXPECT_GT(step, 30);
        for (int point = 1; point <= 5; ++point) {
            EXPECT_EQ(controls.value(QString::number(point)), QRect(first.left() + step * (point - 1), first.top(), 30, 30))
                << point;
        }
        EXPECT_EQ(controls.value(QStringLiteral("3")).left(), 385);
        // The buttons, the line under them and the anchors at both ends.
        compared = {QRect(90, 260, 630, 90)};
    } else if (name == QLatin1String(EveryKindCase)) {
        // Both text boxes and the other colour's box, the option buttons, both drop-downs (the
        // second one open), the list box, both sliders, Finish.
        QStringList names = controls.keys();
        for (QString& key : names) {
            if (key.startsWith(QLatin1String("Other:")))
                key = QStringLiteral("other");
            key = key.trimmed();
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, QStringList({"English", "Finish", "French", "dropdown", "dropdown#2", "edit", "edit#2", "green",
                                      "listbox", "multiline", "other", "popup", "red", "slider horizontal",
                                      "slider vertical"}));
        EXPECT_EQ(controls.value(QStringLiteral("slider horizontal")).size(), QSize(200, 38));
        EXPECT_EQ(controls.value(QStringLiteral("slider vertical")).size(), QSize(38, 200));
        // The open list lies under its drop-down.
        EXPECT_GE(controls.value(QStringLiteral("popup")).top(), controls.value(QStringLiteral("dropdown#2")).top());
        // Each control with what is drawn around it; then the whole page above the buttons:
        // captions, slider labels, the caption item and the picture.
        for (const QRect& rect : controls)
            compared << rect.adjusted(-10, -10, 10, 10);
        compared << QRect(0, 0, 800, 490);
    } else {
        EXPECT_EQ(controls.keys(), QStringList({"Next >>", "edit"}));
        const QRect edit = controls.value(QStringLiteral("edit"));
        const QRect button = controls.value(QStringLiteral("Next >>"));
        // Both centred across the screen: the box ends 5 pixels over the middle, the button starts
        // 5 pixels under it.
        EXPECT_NEAR(edit.center().x(), 400, 1);
        EXPECT_NEAR(button.center().x(), 400, 1);
        EXPECT_EQ(edit.bottom() + 1, 295);
        EXPECT_EQ(button.top(), 305);
        compared = {edit.adjusted(-10, -10, 10, 10), button.adjusted(-10, -10, 10, 10)};
    }
    return compared;
}

TEST(SurveyOnScreen, PagesAndQuestionsShowTheirControlsAsTheGoldenPictures)
{
    if (!testsupport::DesktopSession::isInstalled())
        ARVELLA_ENVIRONMENT_SKIP("Xvfb or openbox is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        ARVELLA_ENVIRONMENT_SKIP("xdotool is not installed");
    for (const ShotCase& c : Cases) {
        SCOPED_TRACE(c.name);
        testsupport::DesktopSession desktop(QSize(800, 600));
        if (!desktop.isRunning())
            ARVELLA_ENVIRONMENT_SKIP("Xvfb with openbox did not start");
        const QString shotPath = desktop.folder() + QStringLiteral("/shot.png");
        const testsupport::ChildResult child = testsupport::runTestOnDesktop(
            desktop, QStringLiteral("SurveyOnScreenChild.DISABLED_Run"),
            {{ShotVariable, QFile::encodeName(shotPath)}, {CaseVariable, c.name}});
        ASSERT_TRUE(child.started);
        ASSERT_EQ(child.exitCode, 0) << qPrintable(child.report);
        ASSERT_TRUE(child.report.contains(QStringLiteral("shot taken"))) << qPrintable(child.report);
        ASSERT_TRUE(child.report.contains(QStringLiteral("run ended"))) << qPrintable(child.report);
        EXPECT_TRUE(child.report.contains(QStringLiteral("presents %1").arg(PresentsBeforeShot)))
            << qPrintable(child.report);
        if (c.typesText) {
            EXPECT_TRUE(child.report.contains(QStringLiteral("typed %1").arg(QLatin1String(TypedText))))
                << qPrintable(child.report);
        }
        const QList<QRect> compared = checkLayout(c, reportedControls(child.report));
        const QImage shot(shotPath);
        ASSERT_FALSE(shot.isNull());
        const QString goldenPath = QStringLiteral(ARVELLA_TEST_DATA "/survey/%1.png").arg(QLatin1String(c.name));
        const QImage golden = testsupport::goldenPicture(shot, goldenPath);
        ASSERT_FALSE(golden.isNull()) << "no golden picture at " << qPrintable(goldenPath);
        EXPECT_EQ(testsupport::compareWithGolden(shot, golden, compared, 24, 40), QString());
    }
}

// Runs the case's script through the engine host on the real platform; a timer on the run's own
// event processing acts as the participant and takes the screenshot.
class SurveyOnScreenChild : public testsupport::HostScriptRun
{
};

TEST_F(SurveyOnScreenChild, DISABLED_Run)
{
    if (!testsupport::isChildRun())
        GTEST_SKIP();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const ShotCase* c = caseNamed(qEnvironmentVariable(CaseVariable));
    ASSERT_NE(c, nullptr);
    useRealClock();

    QWidget* passed = nullptr;
    bool typing = false;
    int presented = 0;
    quint64 presentsBefore = 0;
    bool shotTaken = false;
    QStringList finishing = QString::fromLatin1(c->finish).split(u'|');
    const bool everyKind = QLatin1String(c->name) == QLatin1String(EveryKindCase);
    // Every kind: 0 the page is not up yet, 1 the other colour is chosen, 2 the second drop-down
    // is open, 3 the page is ready to be finished.
    int stage = 0;
    if (everyKind)
        ASSERT_TRUE(sunPicture().save(QDir(folderPath()).filePath(QStringLiteral("sun.png")), "PNG"));
    QTimer participant;
    participant.setInterval(10);
    QObject::connect(&participant, &QTimer::timeout, [&] {
        const QMap<QString, QWidget*> controls = visibleControls();
        if (shotTaken && everyKind && stage == 2) {
            // Close the list, answer the boxes the page would otherwise refuse, then finish.
            stage = 3;
            for (QWidget* widget : controls) {
                if (auto* list = qobject_cast<QComboBox*>(widget))
                    list->hidePopup();
                if (auto* line = qobject_cast<QLineEdit*>(widget); line != nullptr && line->text().isEmpty())
                    line->setText(QStringLiteral("x"));
                if (auto* box = qobject_cast<QPlainTextEdit*>(widget); box != nullptr && box->toPlainText().isEmpty())
                    box->setPlainText(QStringLiteral("x"));
            }
            return;
        }
        if (shotTaken) {
            // The buttons that end the run, each on its own screen.
            auto* button = qobject_cast<QAbstractButton*>(controls.value(finishing.value(0)));
            if (button != nullptr && button != passed) {
                passed = button;
                finishing.removeFirst();
                button->click();
            }
            return;
        }
        QWidget* shown = controls.value(QLatin1String(c->shownBy));
        if (shown == nullptr) {
            // An earlier screen: moved on once.
            auto* button = qobject_cast<QAbstractButton*>(controls.value(QLatin1String(c->passBefore)));
            if (button != nullptr && button != passed) {
                passed = button;
                button->click();
            }
            return;
        }
        if (c->typesText && !typing) {
            typing = true;
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                               QLatin1String(TypedText)});
            return;
        }
        if (c->typesText && editText(shown) != QLatin1String(TypedText))
            return;
        if (everyKind && stage == 0) {
            for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
                auto* radio = qobject_cast<QRadioButton*>(it.value());
                if (radio != nullptr && it.key().startsWith(QLatin1String("Other:"))) {
                    radio->click();
                    stage = 1;
                }
            }
            return;
        }
        if (everyKind && stage == 1) {
            // The other colour's box is up: open the second list.
            auto* city = qobject_cast<QComboBox*>(controls.value(QStringLiteral("dropdown#2")));
            if (controls.contains(QStringLiteral("edit#2")) && city != nullptr) {
                city->showPopup();
                stage = 2;
            }
            return;
        }
        // The screen waits for an answer without presenting: its frame is presented again, once
        // a tick, so that the controls live through presents of the run window as in a running
        // trial.
        GraphicsBase* graphics = GraphicsBase::current();
        if (presented == 0)
            presentsBefore = presentsSoFar();
        if (presented < int(PresentsBeforeShot) && graphics != nullptr) {
            if (graphics->present(true, true))
                ++presented;
            return;
        }
        shotTaken = true;
        testsupport::reportFromChild(QStringLiteral("presents %1").arg(presentsSoFar() - presentsBefore));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (shot.save(qEnvironmentVariable(ShotVariable)))
            testsupport::reportFromChild(QStringLiteral("shot taken"));
        for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
            const QRect rect(it.value()->mapToGlobal(QPoint(0, 0)), it.value()->size());
            testsupport::reportFromChild(QStringLiteral("control %1 %2,%3 %4x%5")
                                             .arg(it.key()).arg(rect.x()).arg(rect.y()).arg(rect.width())
                                             .arg(rect.height()));
        }
        if (c->typesText)
            testsupport::reportFromChild(QStringLiteral("typed ") + editText(shown));
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->inherits("QComboBoxPrivateContainer")) {
                const QRect rect = window->frameGeometry();
                testsupport::reportFromChild(QStringLiteral("control popup %1,%2 %3x%4")
                                                 .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
            }
        }
    });
    participant.start();
    QString script = QLatin1String(c->script);
    if (c->trial != nullptr)
        script += QString::fromLatin1(OneTrialExperiment).arg(QLatin1String(c->trial));
    const bool ran = run(script);
    participant.stop();
    ASSERT_TRUE(ran) << receivedText();
    ASSERT_TRUE(shotTaken) << receivedText();
    testsupport::reportFromChild(QStringLiteral("run ended"));
}

} // namespace
} // namespace arvella
